// Query texts read by a table's parser: criteria, conjunctions, values of every kind, attribute
// paths, and texts that are refused with a message saying what and where.
#include <string>

#include "platform/dbzq/tests/EngineTestSupport.h"
#include "platform/fundo/values/VTime.h"

namespace dbzqtest {

class QueryStringTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fPerson = Table("Person");
        fParser.reset(fPerson->RetainStringQueryParser());
        ASSERT_TRUE(fParser);
        std::vector<PersonRow> rows = SamplePeople();
        rows.push_back({"x' OR 1=1 --", 60, true, nullptr, nullptr});   // 8
        AddPersonRows(fPerson, rows);
    }

    // Parses and runs a text; the error text is empty when it parsed.
    std::vector<qov::sLONG8> Find(CDBZqTable* inTable, CDBZqStringQueryParser* inParser, const std::string& inText,
                                  std::string& outError)
    {
        Ref<CDBZqQuery> query(inTable->NewQuery());
        VString errorText;
        VError err = query->ParseString(VString(inText.c_str()), errorText, 0, inParser, nullptr);
        outError = errorText.ToUTF8();
        std::vector<qov::sLONG8> ids;
        if (err != VE_OK) {
            EXPECT_EQ(VE_DBZQ_BAD_QUERY_TEXT, err) << inText;
            EXPECT_FALSE(outError.empty()) << inText;
            EXPECT_TRUE(query->IsEmpty()) << inText << ": a refused text must add nothing";
            return ids;
        }
        EXPECT_TRUE(outError.empty()) << inText;
        Ref<CDBZqQueryResult> result(inTable->ExecuteQuery(query.get(), fBC.get(), nullptr, nullptr, &err));
        EXPECT_EQ(VE_OK, err) << inText;
        if (result && result->GetSelection())
            result->GetSelection()->GetRecordIDs(ids);
        return ids;
    }

    std::vector<qov::sLONG8> Find(const std::string& inText, std::string& outError)
    {
        return Find(fPerson, fParser.get(), inText, outError);
    }

    CDBZqTable* fPerson = nullptr;
    Ref<CDBZqStringQueryParser> fParser;
};

TEST_F(QueryStringTest, TextsFindTheRecordsOfTheirCriteria)
{
    struct Case {
        const char* text;
        std::vector<qov::sLONG8> expected;
    } cases[] = {
        {"Name = 'EMILE'", {1, 2}},                       // case and accents ignored
        {"name = \"em@\"", {1, 2, 3}},                    // field names too; "@" is a wildcard
        {"Name == 'Em@'", {}},                            // ... except with "=="
        {"Name == 'emile'", {1, 2}},
        {"Name begin 'EM'", {1, 2, 3}},
        {"Name begin '@o'", {4, 5, 8}},
        {"`Name` = 'anna'", {6}},
        {"Notes % 'apple'", {1}},
        {"Notes % 'apple@'", {1, 3, 6}},
        {"City != 'rome'", {1, 4, 6, 7}},                 // a null city satisfies no comparison
        {"City # 'rome'", {1, 4, 6, 7}},
        {"Age > 35", {2, 5, 7, 8}},
        {"Age >= 35 and Age <= 40", {2, 5, 6}},
        {"Age < -1", {}},
        {"Age = 40", {2, 5}},
        {"Age = null", {4}},
        {"Name != NULL", {1, 2, 3, 4, 5, 6, 8}},
        {"City == null", {2, 8}},
        {"Age in [10, 25, 60]", {1, 3, 8}},
        {"Name in ['zoe', 'ANNA', null]", {4, 5, 6, 7}},
        // AND binds tighter than OR: 10, or 40 in Rome (left to right would give {5}).
        {"Age = 10 or Age = 40 and City = 'Rome'", {1, 5}},
        {"Age = 40 and City = 'Rome' or Age = 10", {1, 5}},
        {"(Age = 10 or Age = 40) and City = 'Rome'", {5}},
        {"Age = 40 && (City = 'Rome' || City = null)", {2, 5}},
        {"Name = 'e@' except Age > 30", {1, 3}},
        {"Name = 'e@' EXCEPT Age > 30 Or Age = 50", {1, 3, 7}},
        {"Age = 10 or Age = 25 and City = 'Paris' except Name = 'emily'", {1}},
        {"((((Age = 35))))", {6}},
        // The value is only ever a value: a text that looks like SQL finds the record of that name.
        {"Name = 'x\\' OR 1=1 --'", {8}},
        {"Name = \"x' OR 1=1 --\"", {8}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(c.expected, Find(c.text, error)) << c.text << " " << error;
    }
    // With a change pending in a transaction the queries run record by record: same answers.
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    {
        VError err;
        Ref<CDBZqRecord> rec(fPerson->LoadRecord(6, true, fBC.get(), &err));
        rec->Touch(2);
        ASSERT_EQ(VE_OK, rec->Save());
    }
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(c.expected, Find(c.text, error)) << c.text << " (record by record) " << error;
    }
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
}

TEST_F(QueryStringTest, BadTextsAreRefusedWithWhatAndWhere)
{
    std::string deep = std::string(300, '(') + "Age = 1" + std::string(300, ')');
    std::string many = "Age = 0";
    for (int i = 1; i <= 500; ++i)
        many += " or Age = " + std::to_string(i);
    std::string manyError = "too many comparisons at " + std::to_string(many.rfind("500") + 1);
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"Agee = 3", "unknown field \"Agee\" at 1"},
        {"Age = 3 and Nme = 'x'", "unknown field \"Nme\" at 13"},
        {"", "empty query at 1"},
        {"   ", "empty query at 1"},
        {"= 3", "expected a field name at 1"},
        {"Age ~ 3", "unexpected character \"~\" at 5"},
        {"Age like 3", "expected an operator at 5"},
        {"Age", "expected an operator at 4"},
        {"Age = ", "expected a value at 7"},
        {"Age = and", "expected a value at 7"},
        {"Name = 'abc", "unclosed quote at 8"},
        {"Name = \"it\\\"s", "unclosed quote at 8"},
        {"(Age = 3", "expected \")\" at 9"},
        {"Age = 3)", "unexpected \")\" at 8"},
        {"Age = 3 Name = 'x'", "expected \"and\", \"or\" or \"except\" at 9"},
        {"Age = 3 or", "expected a field name at 11"},
        // Quotes inside a text are escaped with a backslash, not doubled.
        {"Name = 'x'' OR 1=1 --'", "expected \"and\", \"or\" or \"except\" at 11"},
        {"Age = 'ten'", "expected an integer at 7"},
        {"Age = 2.5", "expected an integer at 7"},
        {"Age = 99999999999", "number out of range at 7"},
        {"Age = 12abc", "bad number at 7"},
        {"Name = true", "expected a text at 8"},
        {"Age > null", "null is only compared with \"=\" or \"!=\" at 5"},
        {"Age begin 'x'", "\"begin\" needs a text field at 5"},
        {"Age % 'x'", "\"%\" needs a text field at 5"},
        {"Notes % 3", "expected a text at 9"},
        {"Name.first = 'x'", "field \"Name\" has no attributes at 6"},
        {"Age in 3", "expected \"[\" at 8"},
        {"Age in [1, 2", "expected \",\" or \"]\" at 13"},
        {"`` = 1", "expected a field name at 1"},
        {deep, "too many nested parentheses at 257"},
        {many, manyError},
    };
    for (const Case& c : cases) {
        StErrorCatcher catcher;
        std::string error;
        EXPECT_TRUE(Find(c.text, error).empty()) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
        EXPECT_TRUE(catcher.Has(VE_DBZQ_BAD_QUERY_TEXT)) << c.text;
    }
    // Just inside the bounds the texts run (a chain this long is beyond what the store's SQL can
    // nest, so it is read record by record).
    std::string deepest = std::string(256, '(') + "Age = 35" + std::string(256, ')');
    std::string error;
    EXPECT_EQ((std::vector<qov::sLONG8>{6}), Find(deepest, error)) << error;
    std::string most = "Age = 0";
    for (int i = 1; i < 500; ++i)
        most += " or Age = " + std::to_string(i);
    EXPECT_EQ((std::vector<qov::sLONG8>{1, 2, 3, 5, 6, 7, 8}), Find(most, error)) << error;
}

TEST_F(QueryStringTest, ParserMustComeFromTheSameBase)
{
    StErrorCatcher catcher;
    Ref<CDBZqQuery> query(fPerson->NewQuery());
    VString errorText;
    EXPECT_EQ(VE_DBZQ_BAD_QUERY, query->ParseString(VString("Age = 1"), errorText, 0, nullptr, nullptr));
    EXPECT_TRUE(query->IsEmpty());

    // A parser of another table of the base reads that table's fields: the criterion runs through
    // the relation from Person to City.
    CDBZqTable* city = Table("City");
    VError err;
    {
        Ref<CDBZqRecord> paris(city->NewRecord(&err, fBC.get()));
        paris->SetFieldValue(1, VLong(75));
        paris->SetFieldValue(2, VString("Paris"));
        ASSERT_EQ(VE_OK, paris->Save());
        Ref<CDBZqRecord> anna(fPerson->LoadRecord(6, true, fBC.get(), &err));
        anna->SetFieldValue(6, VLong(75));
        ASSERT_EQ(VE_OK, anna->Save());
    }
    Ref<CDBZqStringQueryParser> cityParser(city->RetainStringQueryParser());
    EXPECT_EQ(city, cityParser->GetTable());
    std::string error;
    EXPECT_EQ((std::vector<qov::sLONG8>{6}), Find(fPerson, cityParser.get(), "Name = 'PARIS'", error)) << error;
}

class QueryStringTypesTest : public EngineFixture {};

TEST_F(QueryStringTypesTest, ValuesOfEveryKindAndAttributePaths)
{
    OpenFromXML("alltypes.xml");
    CDBZqTable* table = Table("Everything");
    struct Row {
        bool b;
        qov::sLONG8 l8;
        double r;
        qov::sWORD year, month, day, hour;
        qov::sLONG8 durationMs;
        const char* object;
    } rows[] = {
        {true, -9'000'000'000'000LL, 3.25, 2024, 3, 1, 10, 3'600'000,
         R"({"name":"Ann","address":{"city":"Oslo","zip":"0150"},"age":30,"member":true})"},
        {false, 5, -1.5, 2024, 3, 2, 0, 60'000, R"({"name":"Bob","address":{"city":"oslo"},"tags":[1,2]})"},
        {true, 7, 1000, 2023, 12, 31, 23, 0, R"({"name":"Cy","address":{"city":"Rome"},"age":20,"member":false})"},
        {false, 0, 0, 2025, 1, 1, 0, 1, nullptr},
    };
    VError err;
    for (const Row& r : rows) {
        Ref<CDBZqRecord> rec(table->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(1, VBoolean(r.b));
        rec->SetFieldValue(4, VLong8(r.l8));
        rec->SetFieldValue(5, VReal(r.r));
        VTime date;
        date.FromUTCTime(r.year, r.month, r.day, r.hour);
        rec->SetFieldValue(7, date);
        VDuration duration;
        duration.FromNbMilliseconds(r.durationMs);
        rec->SetFieldValue(8, duration);
        if (r.object)
            rec->SetFieldValue(13, VString(r.object));
        rec->SetFieldValue(15, VLong(0));
        ASSERT_EQ(VE_OK, rec->Save());
    }
    Ref<CDBZqStringQueryParser> parser(table->RetainStringQueryParser());
    struct Case {
        const char* text;
        std::vector<qov::sLONG8> expected;
    } cases[] = {
        {"B = true", {1, 3}},
        {"B = 0", {2, 4}},
        {"L8 < -8000000000000", {1}},
        {"L8 >= 5", {2, 3}},
        {"R < 0", {2}},
        {"R = 1e3", {3}},
        {"R > .5 and R <= 3.25", {1}},
        {"F = null", {1, 2, 3, 4}},
        {"D >= '2024-03-01'", {1, 2, 4}},
        {"D = '2024-03-01T10:00:00Z'", {1}},
        {"D < '2024-01-01T00:00:00.000Z'", {3}},
        {"T >= 'PT1M'", {2, 1}},
        {"T = 1", {4}},
        {"Obj = null", {4}},
        {"Obj != null", {1, 2, 3}},
        {"Obj.address.city = 'OSLO'", {1, 2}},
        {"Obj.address.zip = '0150'", {1}},
        {"Obj.age > 25", {1}},
        {"Obj.age = null", {2, 4}},
        {"Obj.age != null", {1, 3}},
        {"Obj.name begin 'b'", {2}},
        {"Obj.member = false", {3}},
        {"Obj.`address`.city = 'rome' or Obj.name = 'ann'", {1, 3}},
        {"Obj.tags.1 = 2", {2}},
    };
    for (const Case& c : cases) {
        Ref<CDBZqQuery> query(table->NewQuery());
        VString errorText;
        ASSERT_EQ(VE_OK, query->ParseString(VString(c.text), errorText, 0, parser.get(), nullptr))
            << c.text << " " << errorText.ToUTF8();
        Ref<CDBZqQueryResult> result(table->ExecuteQuery(query.get(), fBC.get(), nullptr, nullptr, &err));
        ASSERT_EQ(VE_OK, err) << c.text;
        std::vector<qov::sLONG8> ids;
        result->GetSelection()->GetRecordIDs(ids);
        std::vector<qov::sLONG8> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, ids) << c.text;
    }
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"D = 'yesterday'", "expected a date at 5"},
        {"D = 20240301", "expected a date at 5"},
        {"T = 'soon'", "expected a duration at 5"},
        {"B = 2", "expected true or false at 5"},
        {"W > 40000", "number out of range at 5"},
        {"L8 = 1.5", "expected an integer at 6"},
        {"R = 'x'", "expected a number at 5"},
        {"Blob = 'x'", "this field is only compared with null at 8"},
        {"Obj = 'x'", "this field is only compared with null at 7"},
        {"Obj. = 1", "expected an attribute name at 6"},
    };
    for (const Bad& c : bad) {
        StErrorCatcher catcher;
        Ref<CDBZqQuery> query(table->NewQuery());
        VString errorText;
        EXPECT_EQ(VE_DBZQ_BAD_QUERY_TEXT, query->ParseString(VString(c.text), errorText, 0, parser.get(), nullptr))
            << c.text;
        EXPECT_EQ(c.error, errorText.ToUTF8()) << c.text;
    }
}

}  // namespace dbzqtest
