// Class names of the database binding, for headers that only pass them around.
#pragma once

class VDBLanguageRoot;
class VDBLanguageContext;
class VZqDatabase;
