// The engine against the sqlite3 command-line program on the same work: 1,000,000 inserts in one
// transaction, 10,000 indexed look-ups, a full-scan aggregate, and a sort of every record by text.
// Each benchmark runs once (the work is large); compare the Engine* and Sqlite3Cli* lines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqQuery.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqSelection.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"

namespace {

using namespace qov;

constexpr int kEngineBenchRecords = 1'000'000;
constexpr int kEngineBenchLookups = 10'000;

struct EngineBenchState {
    std::string folder;
    CDBZqManager* manager = nullptr;
    CDBZqBase* base = nullptr;
    CDBZqContext* context = nullptr;
    CDBZqBaseContext* bc = nullptr;
    CDBZqTable* table = nullptr;

    EngineBenchState()
    {
        char pattern[] = "/tmp/zq-enginebench-XXXXXX";
        folder = mkdtemp(pattern);
        // The state lives until the process ends (the engine objects are never released in a
        // static destructor), so its folder, over 100 MB, goes when the program exits.
        sFolderToRemove = folder;
        std::atexit([] { std::system(("rm -rf '" + sFolderToRemove + "'").c_str()); });
    }
    static inline std::string sFolderToRemove;
    ~EngineBenchState()
    {
        if (table)
            table->Release();
        if (bc)
            bc->Release();
        if (base) {
            base->Close();
            base->Release();
        }
        if (context)
            context->Release();
        std::system(("rm -rf '" + folder + "'").c_str());
    }
};

EngineBenchState& EngineBench()
{
    static EngineBenchState* sState = new EngineBenchState;
    return *sState;
}

std::string EngineBenchText(std::mt19937& rng)
{
    static const char* words[] = {"alpha", "Bravo", "charlie", "Delta", "écho", "foxtrot", "Golf", "hôtel"};
    return std::string(words[rng() % 8]) + " " + std::to_string(rng() % 1000000);
}

double EngineBenchRunCli(const std::string& inDB, const std::string& inScript)
{
    std::string scriptPath = EngineBench().folder + "/script.sql";
    FILE* f = std::fopen(scriptPath.c_str(), "w");
    std::fputs(inScript.c_str(), f);
    std::fclose(f);
    auto start = std::chrono::steady_clock::now();
    int rc = std::system(("sqlite3 '" + inDB + "' < '" + scriptPath + "' > /dev/null").c_str());
    auto end = std::chrono::steady_clock::now();
    return rc == 0 ? std::chrono::duration<double>(end - start).count() : -1;
}

void EngineInsert(benchmark::State& state)
{
    EngineBenchState& s = EngineBench();
    for (auto _ : state) {
        VXMLParser::Init();
        VValueBag* bag = new VValueBag;
        LoadBagFromXML(VString("<base><table name=\"T\"><field name=\"L\" type=\"4\"/><field name=\"S\" type=\"10\"/>"
                               "<field name=\"R\" type=\"6\"/></table><index><field_ref name=\"L\"><table_ref name=\"T\"/>"
                               "</field_ref></index></base>"),
                       VString("base"), *bag);
        s.manager = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        VFile* structure = new VFile(VString((s.folder + "/bench.zqs").c_str()), FPS_POSIX);
        VFile* data = new VFile(VString((s.folder + "/bench.zqd").c_str()), FPS_POSIX);
        s.base = s.manager->CreateBase(*structure, 0, nullptr, bag, &err);
        s.base->CreateDataFile(*data, 0);
        structure->Release();
        data->Release();
        bag->Release();
        s.context = s.manager->NewContext(nullptr, false);
        s.bc = s.context->NewBaseContext(s.base);
        s.table = s.base->RetainTable(1);
        std::mt19937 rng(1);
        VLong l;
        VReal r;
        VString text;
        auto start = std::chrono::steady_clock::now();
        s.bc->StartTransaction();
        for (int i = 0; i < kEngineBenchRecords; ++i) {
            CDBZqRecord* rec = s.table->NewRecord(&err, s.bc);
            l.FromLong(sLONG(rng() % 10'000'000));
            rec->SetFieldValue(1, l);
            text.FromUTF8(EngineBenchText(rng));
            rec->SetFieldValue(2, text);
            r.FromReal(double(rng() % 100000) / 7.0);
            rec->SetFieldValue(3, r);
            rec->Save();
            rec->Release();
        }
        auto buffered = std::chrono::steady_clock::now();
        s.bc->CommitTransaction();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Where the time goes: building the transaction, then writing it to the store.
        state.counters["buffer_s"] = std::chrono::duration<double>(buffered - start).count();
        state.counters["commit_s"] = std::chrono::duration<double>(end - buffered).count();
        if (s.table->CountRecords(s.bc) != kEngineBenchRecords)
            state.SkipWithError("record count differs");
    }
}

void Sqlite3CliInsert(benchmark::State& state)
{
    for (auto _ : state) {
        std::string db = EngineBench().folder + "/cli.db";
        std::remove(db.c_str());
        EngineBenchRunCli(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536;"
                              "CREATE TABLE t(l INTEGER, s TEXT, r REAL); CREATE INDEX tl ON t(l);");
        double seconds = EngineBenchRunCli(
            db, "PRAGMA synchronous=FULL; PRAGMA cache_size=-65536; BEGIN;"
                "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                    std::to_string(kEngineBenchRecords) +
                    ") INSERT INTO t SELECT abs(random()) % 10000000, 'alpha ' || (abs(random()) % 1000000), "
                    "(abs(random()) % 100000) / 7.0 FROM c; COMMIT;");
        if (seconds < 0)
            state.SkipWithError("sqlite3 failed");
        state.SetIterationTime(seconds);
    }
}

void EngineLookup(benchmark::State& state)
{
    EngineBenchState& s = EngineBench();
    if (s.table == nullptr) {
        state.SkipWithError("needs the records of EngineInsert: run it in the same filter");
        return;
    }
    for (auto _ : state) {
        CDBZqField* field = s.table->RetainNthField(1);
        CDBZqIndex* index = field->RetainIndex(0, s.bc);
        std::mt19937 rng(2);
        VLong key;
        VError err;
        sLONG8 found = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kEngineBenchLookups; ++i) {
            key.FromLong(sLONG(rng() % 10'000'000));
            if (index->FindKey(key, &err, s.bc) >= 0)
                ++found;
        }
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["found"] = double(found);
        index->Release();
        field->Release();
    }
}

void Sqlite3CliLookup(benchmark::State& state)
{
    for (auto _ : state) {
        std::mt19937 rng(2);
        std::string script;
        for (int i = 0; i < kEngineBenchLookups; ++i)
            script += "SELECT rowid FROM t WHERE l = " + std::to_string(rng() % 10'000'000) + " LIMIT 1;\n";
        state.SetIterationTime(EngineBenchRunCli(EngineBench().folder + "/cli.db", script));
    }
}

void EngineAggregate(benchmark::State& state)
{
    EngineBenchState& s = EngineBench();
    if (s.table == nullptr) {
        state.SkipWithError("needs the records of EngineInsert: run it in the same filter");
        return;
    }
    for (auto _ : state) {
        VError err;
        auto start = std::chrono::steady_clock::now();
        CDBZqSelection* all = s.table->SelectAllRecords(s.bc, &err);
        CDBZqColumnFormula* formulas = s.table->NewColumnFormulas();
        CDBZqField* field = s.table->RetainNthField(3);
        formulas->AddFormula(field, DBZq_Formula_Sum);
        formulas->Compute(all, s.bc);
        benchmark::DoNotOptimize(formulas->GetResult(0)->GetReal());
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        field->Release();
        formulas->Release();
        all->Release();
    }
}

void Sqlite3CliAggregate(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(EngineBenchRunCli(EngineBench().folder + "/cli.db", "SELECT sum(r) FROM t;"));
}

void EngineSort(benchmark::State& state)
{
    EngineBenchState& s = EngineBench();
    if (s.table == nullptr) {
        state.SkipWithError("needs the records of EngineInsert: run it in the same filter");
        return;
    }
    for (auto _ : state) {
        VError err;
        CDBZqSelection* all = s.table->SelectAllRecords(s.bc, &err);
        CDBZqSortingCriteria* criteria = s.table->NewSortingCriteria();
        CDBZqField* field = s.table->RetainNthField(2);
        criteria->AddFieldCriterion(field, nullptr, true);
        auto start = std::chrono::steady_clock::now();
        all->SortSelection(criteria, s.bc);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        field->Release();
        criteria->Release();
        all->Release();
    }
}

void Sqlite3CliSort(benchmark::State& state)
{
    // The command-line program sorts by byte order (no collation of the language): a lower bound.
    for (auto _ : state)
        state.SetIterationTime(EngineBenchRunCli(EngineBench().folder + "/cli.db", "SELECT rowid FROM t ORDER BY s;"));
}

}  // namespace

BENCHMARK(EngineInsert)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3CliInsert)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EngineLookup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3CliLookup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EngineAggregate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3CliAggregate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EngineSort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3CliSort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
