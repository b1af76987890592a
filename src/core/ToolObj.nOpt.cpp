/*
 * Wraps an INI document as the options file. String access goes straight to the document, integer
 * access converts through text, and the named settings use the Default section. LoadWithDefaults
 * settles the file name, loads an existing file and only then fills empty settings, so stored
 * values are never overwritten. The connection settings are resolved on every call from the
 * environment, the stored value and the build default.
 */
#include "ToolObj.nOpt.h"

#include "Obj.nStringList.h"
#include "ToolClass.nFile.h"
#include "ZelboBuildConfig.h"

#include <QFileInfo>

#include <algorithm>

QString TnOpt::DefaultFilename() {
  return TnPath::Combine({TnPath::GetSharedDocumentsPath(), QStringLiteral("Zelbo"), QStringLiteral("Zelbo.options")});
}

QString TnOpt::DefaultFolderMain() {
  return TnPath::Combine(TnPath::GetSharedDocumentsPath(), QStringLiteral("Zelbo"));
}

void TnOpt::LoadFromFile(const QString &AFilename) {
  if (!AFilename.isEmpty()) FFilename = AFilename;
  // With neither an argument nor a stored Filename, nothing is loaded.
  if (FFilename.isEmpty() || !QFileInfo::exists(FFilename)) return;
  FIni.LoadFromFile(FFilename);
}

void TnOpt::SaveToFile(const QString &AFilename) {
  if (!AFilename.isEmpty()) FFilename = AFilename;
  FIni.SaveToFile(FFilename);
}

void TnOpt::LoadFromStrings(const TnStringList &AStrings) { FIni.SetLines(AStrings.Lines()); }

void TnOpt::SaveToStrings(TnStringList &AStrings) const { AStrings.Assign(FIni.Lines()); }

void TnOpt::SupplyDefaults() {
  // Only empty values are replaced. A stored non-number such as "abc" stays in the file, and
  // ExportJpgQuality then reads it as 80.
  if (GetAsStrDefSection(KeyExportJpgQuality).isEmpty()) SetAsIntDefSection(KeyExportJpgQuality, DefaultJpgQuality);
  if (GetAsStrDefSection(KeyFolderMain).isEmpty()) SetAsStrDefSection(KeyFolderMain, DefaultFolderMain());
}

void TnOpt::LoadWithDefaults() {
  if (FFilename.isEmpty()) FFilename = DefaultFilename();
  LoadFromFile();
  SupplyDefaults();
}

QString TnOpt::GetAsStr(const QString &ASection, const QString &AName) const {
  return FIni.ReadString(ASection, AName);
}

void TnOpt::SetAsStr(const QString &ASection, const QString &AName, const QString &AValue) {
  FIni.WriteString(ASection, AName, AValue);
}

int TnOpt::GetAsInt(const QString &ASection, const QString &AName) const {
  return TnValueText::ToIntDef(GetAsStr(ASection, AName), 0);
}

void TnOpt::SetAsInt(const QString &ASection, const QString &AName, int AValue) {
  SetAsStr(ASection, AName, QString::number(AValue));
}

int TnOpt::ExportJpgQuality() const {
  qint32 q = 0;
  // Examples: "150" gives 100, "5" gives 10, and "" or "high" gives 80.
  if (!TnStringList::TryStrToInt(GetAsStrDefSection(KeyExportJpgQuality), q)) return DefaultJpgQuality;
  return std::clamp(q, 10, 100);
}

QString TnOpt::Layered(const char *AEnvName, const QString &AKey, const char *ABuildDefault) const {
  // A variable set to an empty string counts as unset and falls through to the stored value.
  const QString env = qEnvironmentVariable(AEnvName);
  if (!env.isEmpty()) return env;
  const QString stored = GetAsStrDefSection(AKey);
  if (!stored.isEmpty()) return stored;
  return QString::fromUtf8(ABuildDefault);
}

QString TnOpt::GpUrlAuth() const { return Layered("ZELBO_GP_URL_AUTH", KeyGpUrlAuth, ZELBO_GP_URL_AUTH_DEFAULT); }
QString TnOpt::GpUrlApi() const { return Layered("ZELBO_GP_URL_API", KeyGpUrlApi, ZELBO_GP_URL_API_DEFAULT); }
QString TnOpt::GpUrlUpload() const {
  return Layered("ZELBO_GP_URL_UPLOAD", KeyGpUrlUpload, ZELBO_GP_URL_UPLOAD_DEFAULT);
}
QString TnOpt::GpClientId() const { return Layered("ZELBO_GP_CLIENT_ID", KeyGpClientId, ZELBO_GP_CLIENT_ID_DEFAULT); }
QString TnOpt::GpClientSecret() const {
  return Layered("ZELBO_GP_CLIENT_SECRET", KeyGpClientSecret, ZELBO_GP_CLIENT_SECRET_DEFAULT);
}
