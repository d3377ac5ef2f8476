// Class names of the application's tasks.
#pragma once

class VZqTask;
class VZqCommand;
