// The cache a database asks for at opening: sizes from the settings, and what a short cache causes.
#include <gtest/gtest.h>

#include "app/database/ZqDatabaseCache.h"
#include "app/prefs/keys/SettingsCacheDBZqKeys.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/markon/prefs/VPreferences.h"

using namespace qov;

namespace {

constexpr uLONG8 kMB = 1048576;

VRefPtr<VPreferences> CacheSettings(bool inAdaptive, sLONG inFixed, sLONG inMinimum = 100)
{
    VRefPtr<VPreferences> settings(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    settings->SetValue(SettingsCacheDBZq::adaptative, inAdaptive);
    settings->SetValue(SettingsCacheDBZq::size_fixed, inFixed);
    settings->SetValue(SettingsCacheDBZq::size_minimum, inMinimum);
    return settings;
}

class RecordingQuestions : public IZqCacheQuestions {
public:
    void AlertCacheTooSmall() override { fAlerts++; }
    bool AskCacheAlert(uLONG8 inExpected, uLONG8 inObtained) override
    {
        fAsked.push_back({inExpected, inObtained});
        return fAnswer;
    }
    int fAlerts = 0;
    std::vector<std::pair<uLONG8, uLONG8>> fAsked;
    bool fAnswer = true;
};

}  // namespace

TEST(DatabaseCache, ExpectedAndAskedSizesFromTheSettings)
{
    struct Case {
        bool adaptive;
        sLONG fixed;
        uLONG expected;
        uLONG asked;
    } cases[] = {
        {false, 200, 200 * kMB, 200 * kMB},
        {false, 5000, 0xFFFFFFFF, 0xFFFFFFFF},
        {false, 4095, uLONG(4095 * kMB), uLONG(4095 * kMB)},
        {false, -3, 0, 0},   // a negative size is no size, also when asked
        {true, 5000, 100 * kMB, 777},
    };
    for (const Case& c : cases) {
        std::vector<sLONG8> arguments;
        auto best = [&](sLONG8 inMaximum, sLONG8 inMinimum, sLONG8 inReserved, sLONG inPercentage) {
            arguments = {inMaximum, inMinimum, inReserved, inPercentage};
            return uLONG(777);
        };
        const ZqDatabaseCacheRequest request = ComputeDatabaseCacheRequest(*CacheSettings(c.adaptive, c.fixed), best);
        EXPECT_EQ(request.fExpected, c.expected) << c.fixed;
        EXPECT_EQ(request.fAsked, c.asked) << c.fixed;
        if (c.adaptive)
            EXPECT_EQ(arguments, (std::vector<sLONG8>{sLONG8(400 * kMB), sLONG8(100 * kMB), sLONG8(512 * kMB), 50}));
        else
            EXPECT_TRUE(arguments.empty());
    }
}

TEST(DatabaseCache, AShortCacheAsksOrStops)
{
    struct Case {
        uLONG8 expected;
        uLONG8 obtained;
        EZqCacheVerdict verdict;
    } cases[] = {
        {50 * kMB, 50 * kMB, EZqCacheVerdict::kEnough},
        {50 * kMB, 60 * kMB, EZqCacheVerdict::kEnough},
        {50 * kMB, 50 * kMB - kMB / 4, EZqCacheVerdict::kEnough},       // 0.5 % short
        {50 * kMB, 50 * kMB - 3 * kMB / 4, EZqCacheVerdict::kAskUser},  // 1.5 % short
        {50 * kMB, 50 * kMB - kMB - 1, EZqCacheVerdict::kTooSmall},
        {500 * kMB, 500 * kMB - 2 * kMB, EZqCacheVerdict::kTooSmall},
        {500 * kMB, 500 * kMB - kMB / 2, EZqCacheVerdict::kEnough},
        {0, 0, EZqCacheVerdict::kEnough},
        // Near 4 GB the obtained size plus 1 MB does not wrap around.
        {0xFFFFFFFF, 0xFFFF0000, EZqCacheVerdict::kEnough},
        {0xFFFFFFFF, 0xFFE00000, EZqCacheVerdict::kTooSmall},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeObtainedCache(c.expected, c.obtained), c.verdict) << c.expected << " " << c.obtained;
}

TEST(DatabaseCache, TheEngineGetsTheCacheAndTheVerdictReachesTheUser)
{
    CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
    ASSERT_NE(engine, nullptr);
    const VSize before = engine->GetCacheSize();
    RecordingQuestions questions;
    EXPECT_TRUE(InitDatabaseCache(*engine, *CacheSettings(false, 64), nullptr, &questions));
    EXPECT_EQ(engine->GetCacheSize(), 64 * kMB);
    EXPECT_EQ(engine->GetMinimumFreeCacheSize(), 64 * kMB / 10);
    EXPECT_EQ(questions.fAlerts, 0);
    EXPECT_TRUE(questions.fAsked.empty());

    // An adaptive cache that gets less than its minimum by more than 1 MB stops the opening.
    auto small = [](sLONG8, sLONG8, sLONG8, sLONG) { return uLONG(40 * kMB); };
    EXPECT_FALSE(InitDatabaseCache(*engine, *CacheSettings(true, 0, 50), small, &questions));
    EXPECT_EQ(questions.fAlerts, 1);
    // 0.75 MB short of 50: the user is asked, with the sizes in megabytes, and decides.
    auto nearly = [](sLONG8, sLONG8, sLONG8, sLONG) { return uLONG(50 * kMB - 3 * kMB / 4); };
    questions.fAnswer = false;
    EXPECT_FALSE(InitDatabaseCache(*engine, *CacheSettings(true, 0, 50), nearly, &questions));
    questions.fAnswer = true;
    EXPECT_TRUE(InitDatabaseCache(*engine, *CacheSettings(true, 0, 50), nearly, &questions));
    ASSERT_EQ(questions.fAsked.size(), 2u);
    EXPECT_EQ(questions.fAsked[0], (std::pair<uLONG8, uLONG8>{50, 49}));
    engine->SetCacheSize(before, false, nullptr);
    engine->Release();
}
