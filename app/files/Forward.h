// Class names of the folder service, for headers that only pass them around.
#pragma once

class IZqFolderDatabase;
