// Entry points of the built-in self-checks. The suites register with googletest when the program loads.
#pragma once
