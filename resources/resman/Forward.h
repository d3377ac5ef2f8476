// Class names of the resource manager and its containers, for headers that only pass them around.
#pragma once

class CPseudoResManager;
class CPseudoResContainer;
class CPseudoResDBZq;
class CPseudoCustResDbZq;
class CResEntry;
class VResourceInfo;
class VResMessageArray;
class IPseudoResFunctor;
class IResourceFilter;
class IResProcessHost;
