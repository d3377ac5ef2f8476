// Class names of the base contexts, table contexts and records.
#pragma once

class VDBBaseContext;
class VDBBaseContext_dbzq;
class VDBTableContext;
class VDBTableContext_void;
class VDBTableContext_dbzq;
class VDBTableContext_dbzq_Table;
class VDBRecord;
class VDBRecord_null;
class VDBRecord_dbzq;
