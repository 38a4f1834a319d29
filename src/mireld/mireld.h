#pragma once
// The document database as the rest of the system uses it: open a database by path, run write
// transactions, and read and write records through store and record references with finders.
// The engine's insides (stores, overlays, file storage, line format) stay behind this header.
#include "mireld/closed_database_file.h"
#include "mireld/database_client.h"
#include "mireld/database_factory_io.h"
#include "mireld/database_open_options.h"
#include "mireld/errors.h"
#include "mireld/filter.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_finder.h"
#include "mireld/mireld_record_ref.h"
#include "mireld/mireld_record_snapshot.h"
#include "mireld/mireld_store_ref.h"
#include "mireld/mireld_transaction.h"
#include "mireld/string_map_store_factory.h"
#include "mireld/value.h"
