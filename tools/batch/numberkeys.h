#pragma once

#include "core/validation.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

// The number keys of one object of a study file: their JSON types are
// checked here, their ranges by the analysis core (core/validation.h). Each
// key's problem, of type or of range, is told once, at the key, in the
// core's words, in the order the keys were read.
namespace batch {

class NumberKeys
{
public:
    explicit NumberKeys(const QJsonObject &object)
        : object(object)
    {
    }

    // Takes `key` into *out when it is a number that *out can hold (a whole
    // one for a whole field); else leaves *out and notes the key.
    template <typename T>
    void read(const char *key, core::ChoiceField field, T *out)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return;
        const double d = value.toDouble();
        bool fits = value.isDouble() && std::isfinite(d);
        if (std::is_integral<T>::value)
            fits = fits && d == std::floor(d) && d >= double(std::numeric_limits<T>::lowest())
                   && d < double(std::numeric_limits<T>::max()) + 1.0;
        if (fits)
            *out = T(d);
        keys.append({key, field, !fits});
    }

    // Tells each key read its problem: the words of its range for a value
    // of the wrong type, else the core's problems of its field.
    void report(const QVector<core::ChoiceProblem> &ranges,
                const std::function<void(const char *key, const QString &reason)> &tell) const
    {
        for (const Key &key : keys) {
            if (key.wrongType) {
                tell(key.key, core::expectation(key.field));
                continue;
            }
            for (const core::ChoiceProblem &range : ranges) {
                if (range.field == key.field)
                    tell(key.key, range.reason);
            }
        }
    }

private:
    struct Key
    {
        const char *key;
        core::ChoiceField field;
        bool wrongType;
    };
    const QJsonObject &object;
    QVector<Key> keys;
};

} // namespace batch
