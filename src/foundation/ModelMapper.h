/*
 * The KO_MODEL_FIELDS macro writes a pair of koVisitFields templates that call a visitor with each
 * listed member's name as text and a reference to the member. fill, toJsonObject and the list
 * helpers work only through that visitor. readValue and writeValue choose a conversion from the
 * member's type at compile time and recurse into lists, shared pointers and nested models, so one
 * call reads or writes a whole tree. A member type that has no conversion stops the build instead
 * of failing at run time.
 */
#pragma once

#include "foundation/JsonValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <memory>
#include <type_traits>

// Fills models from JSON by member name, with no key mapping, and writes them
// back. A model lists its mapped members once with KO_MODEL_FIELDS(...); the
// member's C++ type says how its JSON value is read:
//   integers      lenient (numbers, numeric texts, booleans); 64 bits kept
//   double, bool  lenient
//   QString       texts as they are, numbers as their decimal text
//   QJsonValue    the raw value
//   a model       a nested object
//   QList<T>      an array whose elements are read as T (T a model or a scalar)
//   shared_ptr<M> a new shared model M, filled from an object (left at its
//                 defaults for any other value, so a list never holds null)
// Members absent from the JSON keep their value; keys the model does not list
// are ignored; a value of the wrong shape (an object for a text, a text for a
// list) leaves the member at its default. A model may define koDidMap(), run
// after each fill to derive values.

#define KO_MODEL_FIELD_VISIT_(field) visitor(#field, field);
// Forces another scan of its argument, so __VA_ARGS__ is split into separate arguments before the
// next step sees it; a preprocessor that forwards __VA_ARGS__ as one argument would otherwise give
// the whole list to m.
#define KO_MODEL_EXPAND_(x) x
// Each KO_MODEL_FE_n applies m to its first argument and hands the rest to KO_MODEL_FE_(n-1), so
// KO_MODEL_FE_3(m, a, b, c) becomes m(a) m(b) m(c).
#define KO_MODEL_FE_1(m, x) m(x)
#define KO_MODEL_FE_2(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_1(m, __VA_ARGS__))
#define KO_MODEL_FE_3(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_2(m, __VA_ARGS__))
#define KO_MODEL_FE_4(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_3(m, __VA_ARGS__))
#define KO_MODEL_FE_5(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_4(m, __VA_ARGS__))
#define KO_MODEL_FE_6(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_5(m, __VA_ARGS__))
#define KO_MODEL_FE_7(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_6(m, __VA_ARGS__))
#define KO_MODEL_FE_8(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_7(m, __VA_ARGS__))
#define KO_MODEL_FE_9(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_8(m, __VA_ARGS__))
#define KO_MODEL_FE_10(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_9(m, __VA_ARGS__))
#define KO_MODEL_FE_11(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_10(m, __VA_ARGS__))
#define KO_MODEL_FE_12(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_11(m, __VA_ARGS__))
#define KO_MODEL_FE_13(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_12(m, __VA_ARGS__))
#define KO_MODEL_FE_14(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_13(m, __VA_ARGS__))
#define KO_MODEL_FE_15(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_14(m, __VA_ARGS__))
#define KO_MODEL_FE_16(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_15(m, __VA_ARGS__))
#define KO_MODEL_FE_17(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_16(m, __VA_ARGS__))
#define KO_MODEL_FE_18(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_17(m, __VA_ARGS__))
#define KO_MODEL_FE_19(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_18(m, __VA_ARGS__))
#define KO_MODEL_FE_20(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_19(m, __VA_ARGS__))
#define KO_MODEL_FE_21(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_20(m, __VA_ARGS__))
#define KO_MODEL_FE_22(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_21(m, __VA_ARGS__))
#define KO_MODEL_FE_23(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_22(m, __VA_ARGS__))
#define KO_MODEL_FE_24(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_23(m, __VA_ARGS__))
#define KO_MODEL_FE_25(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_24(m, __VA_ARGS__))
#define KO_MODEL_FE_26(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_25(m, __VA_ARGS__))
#define KO_MODEL_FE_27(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_26(m, __VA_ARGS__))
#define KO_MODEL_FE_28(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_27(m, __VA_ARGS__))
#define KO_MODEL_FE_29(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_28(m, __VA_ARGS__))
#define KO_MODEL_FE_30(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_29(m, __VA_ARGS__))
#define KO_MODEL_FE_31(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_30(m, __VA_ARGS__))
#define KO_MODEL_FE_32(m, x, ...) m(x) KO_MODEL_EXPAND_(KO_MODEL_FE_31(m, __VA_ARGS__))
// Returns its 33rd argument. The fields come first and the step names follow in falling order, so
// the field count moves the right name into that place: with fields a and b, positions 3 to 34
// hold KO_MODEL_FE_32 to KO_MODEL_FE_1, and position 33 is KO_MODEL_FE_2. A list can therefore
// hold at most 32 fields.
#define KO_MODEL_PICK_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, \
                       _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, NAME, ...) NAME
// Picks the step from the number of fields, then calls it with m and the fields; KO_MODEL_EXPAND_
// joins the chosen name to its argument list so it expands.
#define KO_MODEL_FOR_EACH_(m, ...)                                                                         \
    KO_MODEL_EXPAND_(KO_MODEL_PICK_(__VA_ARGS__, KO_MODEL_FE_32, KO_MODEL_FE_31, KO_MODEL_FE_30,          \
                                    KO_MODEL_FE_29, KO_MODEL_FE_28, KO_MODEL_FE_27, KO_MODEL_FE_26,       \
                                    KO_MODEL_FE_25, KO_MODEL_FE_24, KO_MODEL_FE_23, KO_MODEL_FE_22,       \
                                    KO_MODEL_FE_21, KO_MODEL_FE_20, KO_MODEL_FE_19, KO_MODEL_FE_18,       \
                                    KO_MODEL_FE_17, KO_MODEL_FE_16, KO_MODEL_FE_15, KO_MODEL_FE_14,       \
                                    KO_MODEL_FE_13, KO_MODEL_FE_12, KO_MODEL_FE_11, KO_MODEL_FE_10,       \
                                    KO_MODEL_FE_9, KO_MODEL_FE_8, KO_MODEL_FE_7, KO_MODEL_FE_6,           \
                                    KO_MODEL_FE_5, KO_MODEL_FE_4, KO_MODEL_FE_3, KO_MODEL_FE_2,           \
                                    KO_MODEL_FE_1)(m, __VA_ARGS__))

// There are two overloads, so fill can visit a model it writes into and toJsonObject can visit a
// const model. Each visit passes the member's name as a string literal, and that literal is also
// its JSON key.
#define KO_MODEL_FIELDS(...)                                                                               \
    template <class Visitor> void koVisitFields(Visitor &&visitor)                                         \
    {                                                                                                      \
        KO_MODEL_FOR_EACH_(KO_MODEL_FIELD_VISIT_, __VA_ARGS__)                                             \
    }                                                                                                      \
    template <class Visitor> void koVisitFields(Visitor &&visitor) const                                   \
    {                                                                                                      \
        KO_MODEL_FOR_EACH_(KO_MODEL_FIELD_VISIT_, __VA_ARGS__)                                             \
    }

namespace ModelMapper {

// A type is a model when koVisitFields accepts a generic visitor. readValue and writeValue test
// this last, after scalars, lists and shared pointers.
template <class T>
concept Model = requires(T &model) { model.koVisitFields([](const char *, auto &) {}); };

// These are true only for QList<T> and std::shared_ptr<T> exactly, and they choose the list and
// shared branches in readValue and writeValue.
template <class T> struct IsList : std::false_type {};
template <class T> struct IsList<QList<T>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type {};

// fill reaches readValue through its visitor, and readValue calls fill and fromJson for nested
// models, so both are declared before either is defined.
template <class T> void readValue(const QJsonValue &json, T &out);
template <class T> QJsonValue writeValue(const T &value);

template <Model M> void fill(M &model, const QJsonObject &object)
{
    // Each listed member is looked up by its exact name. A member with no key is left as it is, so
    // fill on an existing model updates only what the object carries. A key whose value is null is
    // present and is still read.
    model.koVisitFields([&object](const char *name, auto &member) {
        const auto it = object.constFind(QLatin1String(name));
        if (it != object.constEnd())
            readValue(*it, member);
    });
    // Runs only when the model declares koDidMap, and only after every member has been read, so it
    // can derive values from any of them. It runs on each fill, nested models included.
    if constexpr (requires { model.koDidMap(); })
        model.koDidMap();
}

template <Model M> M fromJson(const QJsonObject &object)
{
    // Value-initialised, so members without initialisers start at zero or empty, and keys missing
    // from the object leave them there.
    M model{};
    fill(model, object);
    return model;
}

// For models that are shared rather than copied.
template <Model M> std::shared_ptr<M> sharedFromJson(const QJsonObject &object)
{
    // The same fill as fromJson, into a model owned by a new shared pointer.
    auto model = std::make_shared<M>();
    fill(*model, object);
    return model;
}

// Each element is read into a fresh T, so an element of the wrong shape becomes a default entry
// and is not dropped: [{"a":1}, 5] read as a list of models gives two entries, the second at its
// defaults.
template <class T> QList<T> listFromJson(const QJsonArray &array)
{
    QList<T> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        T item{};
        readValue(element, item);
        list.append(std::move(item));
    }
    return list;
}

// Every listed member is written under its name, whether or not it was read; no other keys appear.
template <Model M> QJsonObject toJsonObject(const M &model)
{
    QJsonObject object;
    model.koVisitFields([&object](const char *name, const auto &member) {
        object.insert(QLatin1String(name), writeValue(member));
    });
    return object;
}

// The object from toJsonObject, made into text by JsonValue::stringify.
template <Model M> QString toJsonText(const M &model)
{
    return JsonValue::stringify(toJsonObject(model));
}

template <class T> void readValue(const QJsonValue &json, T &out)
{
    // bool must be tested before is_integral_v, because bool is an integral type and would
    // otherwise go through JsonValue::toInt.
    if constexpr (std::is_same_v<T, bool>) {
        out = JsonValue::toBool(json);
    } else if constexpr (std::is_integral_v<T>) {
        // The result of JsonValue::toInt is cast to the member's own integer type.
        out = static_cast<T>(JsonValue::toInt(json));
    } else if constexpr (std::is_floating_point_v<T>) {
        out = static_cast<T>(JsonValue::toDouble(json));
    } else if constexpr (std::is_same_v<T, QString>) {
        out = JsonValue::toText(json);
    } else if constexpr (std::is_same_v<T, QJsonValue>) {
        out = json;
    } else if constexpr (IsList<T>::value) {
        // A value that is not an array empties the list instead of keeping its old contents, so
        // filling with "tags": null leaves tags empty.
        out = json.isArray() ? listFromJson<typename T::value_type>(json.toArray()) : T{};
    } else if constexpr (IsShared<T>::value) {
        static_assert(Model<typename T::element_type>, "ModelMapper shares models only");
        // A new model is made before the shape test, so the member is never null after a read. The
        // pointer is replaced, and a model it shared before is not touched.
        out = std::make_shared<typename T::element_type>();
        if (json.isObject())
            fill(*out, json.toObject());
    } else if constexpr (Model<T>) {
        // The nested model is read whole through fromJson, so its members that are absent from the
        // JSON go back to their defaults. This differs from fill on the outer model, which keeps
        // them.
        out = json.isObject() ? fromJson<T>(json.toObject()) : T{};
    } else {
        // sizeof(T) == 0 depends on T, so the assertion fires only when this branch is chosen for
        // a type.
        static_assert(sizeof(T) == 0, "ModelMapper cannot read this member type");
    }
}

template <class T> QJsonValue writeValue(const T &value)
{
    // Tested before the integers for the same reason as in readValue, so a bool is written as true
    // or false.
    if constexpr (std::is_same_v<T, bool>) {
        return QJsonValue(value);
    } else if constexpr (std::is_integral_v<T>) {
        // Every integer member is written as qint64.
        return QJsonValue(qint64(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        return QJsonValue(double(value));
    } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QJsonValue>) {
        return QJsonValue(value);
    } else if constexpr (IsList<T>::value) {
        QJsonArray array;
        for (const auto &element : value)
            array.append(writeValue(element));
        return array;
    } else if constexpr (IsShared<T>::value) {
        // A null pointer is written as JSON null; reading that null back gives a default model,
        // not a null pointer.
        return value ? QJsonValue(toJsonObject(*value)) : QJsonValue(QJsonValue::Null);
    } else if constexpr (Model<T>) {
        return toJsonObject(value);
    } else {
        static_assert(sizeof(T) == 0, "ModelMapper cannot write this member type");
    }
}

} // namespace ModelMapper
