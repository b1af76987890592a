#pragma once
// Named entries of the item text and its settings texts: writing "Name=value"
// and reading a value with the entry's name added to any conversion error.
// Shared by the units that read and write item texts.

#include "Obj.DocEnums.h"
#include "Obj.DocValues.h"
#include "Obj.nErrors.h"
#include "Obj.nStringList.h"

#include <functional>

namespace DocEntries {

// Offending texts can be arbitrarily long; messages show the start.
QString Shown(const QString &AText);

// Adds the entry name to a conversion error raised while reading its value.
template <class F>
auto Entry(const char *AName, F &&AFunc) -> decltype(AFunc()) {
  try {
    return AFunc();
  } catch (const EConvertError &e) {
    throw EConvertError(QStringLiteral("%1: %2").arg(QLatin1String(AName), e.Message()));
  }
}

// ---------------------------------------------------------------- list access

inline void Put(TnStringList &AList, const char *AName, const QString &AValue) {
  AList.Add(QString(QLatin1String(AName)) + u'=' + AValue);
}

inline QString Get(const TnStringList &AList, const char *AName) { return AList.GetValue(QLatin1String(AName)); }

inline bool Has(const TnStringList &AList, const char *AName) { return AList.IndexOfName(QLatin1String(AName)) >= 0; }

inline float GetFloat(const TnStringList &AList, const char *AName) {
  return Entry(AName, [&] { return TDocValueText::StrToFloat(Get(AList, AName)); });
}

inline qint32 GetInt(const TnStringList &AList, const char *AName) {
  return Entry(AName, [&] { return TDocValueText::StrToInt(Get(AList, AName)); });
}

inline bool GetBool(const TnStringList &AList, const char *AName) {
  return Entry(AName, [&] { return TDocValueText::StrToBool(Get(AList, AName)); });
}

inline TAlphaColor GetColor(const TnStringList &AList, const char *AName) {
  return Entry(AName, [&] { return TDocValueText::StrToColor(Get(AList, AName)); });
}

template <class E>
E GetEnum(const TnStringList &AList, const char *AName, E AFallback) {
  E v = AFallback;
  return EnumFromName(Get(AList, AName), v) ? v : AFallback;
}

template <class E>
TnEnumSet<E> GetSet(const TnStringList &AList, const char *AName) {
  return Entry(AName, [&] { return StrToEnumSet<E>(Get(AList, AName)); });
}

inline void ReadSubText(const TnStringList &AList, const char *AName,
                        const std::function<void(const QString &)> &ARead) {
  Entry(AName, [&] { ARead(Get(AList, AName)); });
}

} // namespace DocEntries
