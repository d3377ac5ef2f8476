// The components compiled into the program, and their registration with the component manager.
#pragma once

namespace qov {

// Registers every compiled-in component in the group 'BBBB'. It runs by itself before main (any
// program that links this library gets it); calling it again does nothing.
void RegisterBuiltInComponents();

}  // namespace qov
