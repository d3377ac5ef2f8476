// The structure's resource container against the sqlite3 command-line program on the same work:
// 100,000 method resources ('CCZq', 200 bytes) added one by one, each stored when added, then
// 100,000 reads of them on a container opened afresh. The counters give each side's seconds and
// the ratio of the container's time to the program's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

namespace {

using namespace qov;

constexpr int kResourceBenchCount = 100'000;
constexpr int kResourceBenchSize = 200;

double ResourceBenchSeconds(std::chrono::steady_clock::time_point inStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inStart).count();
}

// Runs a script through the sqlite3 program; its seconds, or -1 when it failed.
double ResourceBenchRunCli(const std::string& inFolder, const std::string& inDB, const std::string& inScript)
{
    std::string scriptPath = inFolder + "/script.sql";
    FILE* f = std::fopen(scriptPath.c_str(), "w");
    std::fputs(inScript.c_str(), f);
    std::fclose(f);
    auto start = std::chrono::steady_clock::now();
    int rc = std::system(("sqlite3 '" + inDB + "' < '" + scriptPath + "' > /dev/null").c_str());
    return rc == 0 ? ResourceBenchSeconds(start) : -1;
}

void ResourceStoreVsSqlite3(benchmark::State& state)
{
    char pattern[] = "/tmp/zq-resbench-XXXXXX";
    std::string folder = mkdtemp(pattern);
    std::string path = folder + "/bench.zqs";
    for (auto _ : state) {
        VFile* file = new VFile(VString(path.c_str()), FPS_POSIX);
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = manager->CreateBase(*file, 0, nullptr, nullptr, &err);
        base->Close();
        base->Release();
        manager->Release();

        std::string data(kResourceBenchSize, 'x');
        CPseudoResManager resources;
        CPseudoResDBZq* container = resources.OpenDBZq(file, nullptr, false);
        auto start = std::chrono::steady_clock::now();
        for (sLONG id = 1; id <= kResourceBenchCount; ++id) {
            std::memcpy(data.data(), &id, sizeof(id));
            if (container->AddResData(data.data(), kResourceBenchSize, 'CCZq', id, nullptr, nullptr, true) != 0) {
                state.SkipWithError("AddResData failed");
                break;
            }
        }
        double engineAdd = ResourceBenchSeconds(start);
        container->Close(true);

        container = resources.OpenDBZq(file, nullptr, false);
        start = std::chrono::steady_clock::now();
        sLONG found = 0;
        for (sLONG id = 1; id <= kResourceBenchCount; ++id)
            if (Handle h = container->GetRes('CCZq', id, nullptr); h && GetHandleSize(h) == kResourceBenchSize)
                ++found;
        double engineGet = ResourceBenchSeconds(start);
        container->Close(true);
        file->Release();

        // The same rows and the same statements, each add its own transaction as above.
        std::string db = folder + "/cli.db";
        ResourceBenchRunCli(folder, db,
                            "PRAGMA journal_mode=WAL; CREATE TABLE r(type INTEGER, id INTEGER, data BLOB, little INTEGER,"
                            " stamp INTEGER, options INTEGER, name TEXT, attributes TEXT, time INTEGER);"
                            " CREATE INDEX rt ON r(type); CREATE INDEX rs ON r(stamp);"
                            " CREATE UNIQUE INDEX rti ON r(type, id);");
        std::string script = "PRAGMA synchronous=FULL;\n";
        for (int id = 1; id <= kResourceBenchCount; ++id)
            script += "INSERT INTO r VALUES(1128483441, " + std::to_string(id) + ", zeroblob(200), 1, " +
                      std::to_string(id) + ", NULL, NULL, NULL, 0);\n";
        double cliAdd = ResourceBenchRunCli(folder, db, script);
        script.clear();
        for (int id = 1; id <= kResourceBenchCount; ++id)
            script += "SELECT data FROM r WHERE type = 1128483441 AND id = " + std::to_string(id) + ";\n";
        double cliGet = ResourceBenchRunCli(folder, db, script);
        if (cliAdd < 0 || cliGet < 0)
            state.SkipWithError("sqlite3 failed");

        state.SetIterationTime(engineAdd + engineGet);
        state.counters["found"] = double(found);
        state.counters["container_add_s"] = engineAdd;
        state.counters["container_get_s"] = engineGet;
        state.counters["sqlite3_add_s"] = cliAdd;
        state.counters["sqlite3_get_s"] = cliGet;
        state.counters["ratio"] = (engineAdd + engineGet) / (cliAdd + cliGet);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(ResourceStoreVsSqlite3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
