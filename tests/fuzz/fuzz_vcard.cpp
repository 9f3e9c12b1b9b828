// A vCard file from the user's contacts folder.
#include "FuzzTarget.h"
#include "VCardReader.h"

using namespace quorvel;
using namespace quorvel::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = bytes(data, size);
    // The path is passed as the file's name; every person readFile builds from the bytes must
    // carry a non-empty uniqueId.
    const VCardReader::FileContents contents = VCardReader::readFile(file, QStringLiteral("/fuzz/cards.vcf"));
    for (const AddressBookPerson &person : contents.people)
        check(!person.uniqueId.isEmpty(), "every person has an id");
    // parseCards reads the same bytes again as raw cards; the three helpers run over each
    // property's value only for crashes, their results dropped.
    for (const VCardCard &card : VCardReader::parseCards(file)) {
        for (const VCardProperty &property : card.properties) {
            VCardReader::unescapeText(property.value);
            VCardReader::splitStructured(property.value);
            VCardReader::labelForTypes(property.types(), property.value);
        }
    }
    return 0;
}
