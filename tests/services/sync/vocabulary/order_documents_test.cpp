// The arguments of the orders that carry few: each written with the names both sides read, and
// read back leniently, as another version of the phone may have written them.
#include "services/sync/vocabulary/order_documents.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"

#include <gtest/gtest.h>

namespace order_documents_test {

using namespace cloud;
using mireld::ValueMap;

QString S(const char* s) { return QString::fromUtf8(s); }
std::string json(const ValueMap& map) { return mireld::JsonWriter::write(map).toStdString(); }
ValueMap mapOf(const char* text) { return mireld::JsonReader().read(QByteArray(text)).asMap(); }

TEST(OrderDocumentsTest, EachOrderWritesAndReadsTheNamesBothSidesShare) {
    const MessageOrderDoc message{S("close after this customer")};
    EXPECT_EQ(json(message.toMap()), R"({"text":"close after this customer"})");
    EXPECT_EQ(MessageOrderDoc::fromMap(message.toMap()).text, message.text);

    const CloseShiftOrderDoc force{S(CloseShiftOrderDoc::force)};
    EXPECT_EQ(json(force.toMap()), R"({"mode":"force"})");
    EXPECT_TRUE(CloseShiftOrderDoc::fromMap(force.toMap()).forced());
    EXPECT_FALSE(CloseShiftOrderDoc::fromMap(CloseShiftOrderDoc{S(CloseShiftOrderDoc::request)}.toMap()).forced());

    const SetActiveOrderDoc stop{S("p.7"), false};
    EXPECT_EQ(json(stop.toMap()), R"({"productId":"p.7","active":false})");
    const SetActiveOrderDoc resumed = SetActiveOrderDoc::fromMap(SetActiveOrderDoc{S("p.8"), true}.toMap());
    EXPECT_EQ(resumed.productId, S("p.8"));
    EXPECT_TRUE(resumed.active);

    const VoidOrderDoc voided{S("01-P1-000042"), S("duplicate")};
    EXPECT_EQ(json(voided.toMap()), R"({"no":"01-P1-000042","reason":"duplicate"})");
    const VoidOrderDoc read = VoidOrderDoc::fromMap(voided.toMap());
    EXPECT_EQ(read.no, voided.no);
    EXPECT_EQ(read.reason, voided.reason);
    EXPECT_EQ(json(VoidOrderDoc{S("01-P1-000043"), std::nullopt}.toMap()), R"({"no":"01-P1-000043"})");
}

// Odd fields keep the member's default: only a true stop flag resumes, only "force" forces, and a
// reason of another type is read as its text.
TEST(OrderDocumentsTest, OddFieldsReadAsTheirDefaults) {
    EXPECT_FALSE(SetActiveOrderDoc::fromMap(mapOf(R"({"productId":12,"active":"true"})")).active);
    EXPECT_EQ(SetActiveOrderDoc::fromMap(mapOf(R"({"productId":12})")).productId, S("12"));
    EXPECT_FALSE(CloseShiftOrderDoc::fromMap(mapOf(R"({"mode":1})")).forced());
    EXPECT_FALSE(VoidOrderDoc::fromMap(mapOf(R"({"no":"x"})")).reason.has_value());
    EXPECT_EQ(VoidOrderDoc::fromMap(mapOf(R"({"no":"x","reason":7})")).reason, std::optional<QString>(S("7")));
    EXPECT_EQ(MessageOrderDoc::fromMap(mapOf(R"({})")).text, QString());
}

}  // namespace order_documents_test
