// A database for tests that has no engine, no tables and no settings; tests give it what they need.
#pragma once

#include "dbbinding/interface/VZqDatabaseWithoutEngine.h"

class VZqDatabaseStandIn : public VZqDatabaseWithoutEngine {};
