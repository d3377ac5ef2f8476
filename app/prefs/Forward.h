// Class names of the XML preference files, for headers that only pass them around.
#pragma once

class VXmlComplexNode;
class VXmlNodePath;
class VXmlPrefs;
class VXmlPrefsFile;
