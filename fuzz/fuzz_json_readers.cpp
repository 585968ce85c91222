// The lenient JSON readers and the model mapper over any JSON text: nothing
// may crash, throw or read out of bounds, and a text read as a number must
// agree with itself.

#include "foundation/JsonValue.h"
#include "foundation/ModelMapper.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Inner {
    qint64 id = 0;
    QString name;
    KO_MODEL_FIELDS(id, name)
};

// One member of every kind the mapper reads.
struct Everything {
    qint64 number = 0;
    quint64 unsignedNumber = 0;
    int small = 0;
    double real = 0;
    bool flag = false;
    QString text;
    QJsonValue raw;
    Inner inner;
    QList<Inner> inners;
    QList<qint64> numbers;
    QList<QString> texts;
    std::shared_ptr<Inner> shared;
    QList<std::shared_ptr<Inner>> shareds;
    KO_MODEL_FIELDS(number, unsignedNumber, small, real, flag, text, raw, inner, inners, numbers, texts, shared,
                    shareds)
};

void readEverything(const QJsonValue &value)
{
    (void)JsonValue::toInt(value);
    (void)JsonValue::toDouble(value);
    (void)JsonValue::toBool(value);
    (void)JsonValue::toText(value);
}

void readEach(const QJsonValue &value, int depth)
{
    readEverything(value);
    if (depth > 8)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const Everything model = ModelMapper::fromJson<Everything>(object);
        for (const auto &element : model.shareds) {
            if (!element)
                std::abort(); // a list of shared models never holds null
        }
        (void)ModelMapper::toJsonObject(model);
        for (const QJsonValue &member : object)
            readEach(member, depth + 1);
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            readEach(element, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    // The readers on the raw text as a JSON string, as a peer may send it.
    const QJsonValue asText(QString::fromUtf8(text));
    readEverything(asText);
    if (JsonValue::toInt(asText) != JsonValue::toInt(QJsonValue(JsonValue::toText(asText))))
        std::abort();
    if (const std::optional<QJsonValue> parsed = JsonValue::parse(text))
        readEach(*parsed, 0);
    return 0;
}
