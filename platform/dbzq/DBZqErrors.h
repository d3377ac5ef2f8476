// Error codes of the database engine (component 'dbmg'), as the program tests them.
#pragma once

#include "platform/fundo/base/VError.h"

constexpr qov::OsType kCOMPONENT_DBMG = 'dbmg';

constexpr qov::VError MAKE_DBMG_ERROR(qov::sLONG inNumber) { return qov::MAKE_VERROR(kCOMPONENT_DBMG, inNumber); }

// Files.
constexpr qov::VError VE_DBZQ_CANNOT_OPEN_FILE = MAKE_DBMG_ERROR(1011);      // missing, unreadable, or not writable when asked to write
constexpr qov::VError VE_DBZQ_NOT_AN_ENGINE_FILE = MAKE_DBMG_ERROR(1014);    // a foreign, truncated or damaged file
constexpr qov::VError VE_DBZQ_FILE_BUSY = MAKE_DBMG_ERROR(1024);            // the file is held by another writer
constexpr qov::VError VE_DBZQ_CANNOT_CREATE_FILE = MAKE_DBMG_ERROR(1025);
constexpr qov::VError VE_DBZQ_STORE_FAILED = MAKE_DBMG_ERROR(1030);         // the store reported an I/O failure
constexpr qov::VError VE_DBZQ_NO_DATA_FILE = MAKE_DBMG_ERROR(1031);         // the base has no open data file
constexpr qov::VError VE_DBZQ_STRUCTURE_MISMATCH = MAKE_DBMG_ERROR(1146);   // data file of another structure or a newer version

// Records.
constexpr qov::VError VE_DBZQ_RECORD_NOT_FOUND = MAKE_DBMG_ERROR(1009);
constexpr qov::VError VE_DBZQ_RECORD_LOCKED = MAKE_DBMG_ERROR(1066);         // another context holds the record
constexpr qov::VError VE_DBZQ_CANNOT_PUT_INTO_STREAM = MAKE_DBMG_ERROR(1091); // an object that cannot travel in a stream
constexpr qov::VError VE_DBZQ_INTERRUPTED = MAKE_DBMG_ERROR(1093);          // stopped by the user through the progress
constexpr qov::VError VE_DBZQ_DUPLICATED_KEY = MAKE_DBMG_ERROR(1115);       // a unique field already holds the value
constexpr qov::VError VE_DBZQ_NULL_NOT_ALLOWED = MAKE_DBMG_ERROR(1120);     // a never-null field left null
constexpr qov::VError VE_DBZQ_TRIGGER_REFUSED = MAKE_DBMG_ERROR(1121);      // the trigger refused the save or delete
constexpr qov::VError VE_DBZQ_RECORD_READ_ONLY = MAKE_DBMG_ERROR(1153);     // the record was loaded read-only
constexpr qov::VError VE_DBZQ_WRONG_FIELD_KIND = MAKE_DBMG_ERROR(1154);     // a value that the field cannot hold

// Structure and names.
constexpr qov::VError VE_DBZQ_NAME_ALREADY_USED = MAKE_DBMG_ERROR(1095);
constexpr qov::VError VE_DBZQ_BAD_NAME = MAKE_DBMG_ERROR(1227);
constexpr qov::VError VE_DBZQ_BAD_STRUCTURE_DESCRIPTION = MAKE_DBMG_ERROR(1228);
constexpr qov::VError VE_DBZQ_UNKNOWN_TABLE = MAKE_DBMG_ERROR(1229);
constexpr qov::VError VE_DBZQ_UNKNOWN_FIELD = MAKE_DBMG_ERROR(1230);
constexpr qov::VError VE_DBZQ_RESOURCE_NOT_FOUND = MAKE_DBMG_ERROR(1231);
constexpr qov::VError VE_DBZQ_NO_SUBTABLE = MAKE_DBMG_ERROR(1232);          // a subtable field no relation describes

// Transactions.
constexpr qov::VError VE_DBZQ_NO_TRANSACTION = MAKE_DBMG_ERROR(1240);
constexpr qov::VError VE_DBZQ_TRANSACTION_IN_PROGRESS = MAKE_DBMG_ERROR(1241);  // refused while a transaction is open

// Queries, selections and sets.
constexpr qov::VError VE_DBZQ_BAD_QUERY = MAKE_DBMG_ERROR(1250);
constexpr qov::VError VE_DBZQ_BAD_STREAM_DATA = MAKE_DBMG_ERROR(1251);
constexpr qov::VError VE_DBZQ_NOT_SAME_TABLE = MAKE_DBMG_ERROR(1252);
constexpr qov::VError VE_DBZQ_BAD_QUERY_TEXT = MAKE_DBMG_ERROR(1253);     // a query text that does not parse

// Journal.
constexpr qov::VError VE_DBZQ_JOURNAL_TO_INTEGRATE = MAKE_DBMG_ERROR(1177); // the journal holds operations the data lacks
constexpr qov::VError VE_DBZQ_JOURNAL_NOT_MATCHING = MAKE_DBMG_ERROR(1178);
constexpr qov::VError VE_DBZQ_JOURNAL_OTHER_DATA = MAKE_DBMG_ERROR(1179);    // the journal belongs to another data file
constexpr qov::VError VE_DBZQ_JOURNAL_MISSING = MAKE_DBMG_ERROR(1287);
constexpr qov::VError VE_DBZQ_JOURNAL_BAD_FILE = MAKE_DBMG_ERROR(1288);

// Maintenance (checks and compaction).
constexpr qov::VError VE_DBZQ_TABLE_NOT_IN_DATA = MAKE_DBMG_ERROR(1161);     // a table the data file has no place for yet
constexpr qov::VError VE_DBZQ_INDEX_MISSING = MAKE_DBMG_ERROR(1162);
constexpr qov::VError VE_DBZQ_INDEX_DAMAGED = MAKE_DBMG_ERROR(1163);        // an index that does not hold its records
constexpr qov::VError VE_DBZQ_RECORD_DAMAGED = MAKE_DBMG_ERROR(1164);       // a value of the wrong kind, a bad number
constexpr qov::VError VE_DBZQ_SEQUENCE_BEHIND = MAKE_DBMG_ERROR(1165);      // a next sequence number already in use
constexpr qov::VError VE_DBZQ_COMPACT_MISMATCH = MAKE_DBMG_ERROR(1166);     // the compacted copy differs from its source
constexpr qov::VError VE_DBZQ_RECOVER_INFO_INVALID = MAKE_DBMG_ERROR(1289); // recovery information of another base, or its file changed since the scan
