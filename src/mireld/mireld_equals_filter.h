#pragma once
// The two filters: a field equals a value, and its exact opposite.
#include "mireld/field_path.h"
#include "mireld/filter.h"
#include "mireld/internal_only.h"
#include "mireld/value.h"

#include <QString>

namespace mireld {

class MireldEqualsFilter : public Filter {
  public:
    MireldEqualsFilter(QString field, Value value);

    const QString& field() const { return _field; }
    const Value& value() const { return _value; }

    bool matchesRecord(const Value& key, const Value& value) const override;
    QString toString() const override;

    // The filter's equality: null, lists and maps never equal; numbers compare by value.
    static bool valuesAreEquals(const Value& stored, const Value& wanted);

  protected:
    bool equalsMatches(const Value& key, const Value& value) const;

  private:
    QString _field;
    Value _value;
    FieldPath _path;
};

class MireldNotEqualsFilter : public MireldEqualsFilter {
  public:
    using MireldEqualsFilter::MireldEqualsFilter;

    bool matchesRecord(const Value& key, const Value& value) const override {
        return !equalsMatches(key, value);
    }
    QString toString() const override;
};

}  // namespace mireld
