// Type names of the prototype compilers, for headers that only pass them around.
#pragma once

class VListSyntaxAnalyser;
class VMakeSYNT;
class VMakeGRAM;
class VSYNTView;
class VGRAMView;
class VPrototypeChecker;
struct VPrototypeNode;
