// Class names of the window layer.
#pragma once

class VWindowStack;
class VZqWindowManager;
class VZqWindowPlacement;
class VZqWindowState;
class saisierec;
