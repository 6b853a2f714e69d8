#include "cefexchange/payload_message.h"

#include <memory>
#include <set>
#include <string>

#include <google/protobuf/text_format.h>

namespace cefexchange {
namespace {

// Prints a string field's value as "<hidden>".
class HiddenValuePrinter : public google::protobuf::TextFormat::FastFieldValuePrinter {
public:
    void PrintString(const std::string&,
                     google::protobuf::TextFormat::BaseTextGenerator* generator) const override {
        generator->PrintLiteral("<hidden>");
    }
};

// Every field named "password", in the type and in the types of its message fields, hidden.
void hidePasswords(google::protobuf::TextFormat::Printer& printer, const google::protobuf::Descriptor& type,
                   std::set<const google::protobuf::Descriptor*>& walked) {
    if (!walked.insert(&type).second) return;
    for (int i = 0; i < type.field_count(); ++i) {
        const google::protobuf::FieldDescriptor& field = *type.field(i);
        if (field.name() == "password") {
            auto hidden = std::make_unique<HiddenValuePrinter>();
            // The printer owns it once registered.
            if (printer.RegisterFieldValuePrinter(&field, hidden.get())) hidden.release();
        }
        if (field.message_type() != nullptr) hidePasswords(printer, *field.message_type(), walked);
    }
}

}  // namespace

std::string messageText(const google::protobuf::Message& payload) {
    google::protobuf::TextFormat::Printer printer;
    printer.SetSingleLineMode(true);
    printer.SetExpandAny(true);
    std::set<const google::protobuf::Descriptor*> walked;
    hidePasswords(printer, *payload.GetDescriptor(), walked);
    std::string text;
    printer.PrintToString(payload, &text);
    // Single-line mode ends with a blank.
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void writeMessageText(std::ostream& stream, int indent, const google::protobuf::Message& payload) {
    stream << std::string(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ')
           << payload.GetDescriptor()->name() << "Message { " << messageText(payload) << " }";
}

}  // namespace cefexchange
