#pragma once
// The application settings and their options file, an INI document whose
// settings all live in the section "Default".

#include "ToolObj.nIni.h"

#include <QString>
#include <QStringList>

class TnStringList;

class TnOpt {
public:
  static inline const QString DefaultSection = QStringLiteral("Default");
  static inline const QString KeyFolderMain = QStringLiteral("FolderMain");
  static inline const QString KeyExportJpgQuality = QStringLiteral("ExportJpgQuality");
  static inline const QString KeyPhotoEditor = QStringLiteral("PhotoEditor");
  static inline const QString KeyGpUrlAuth = QStringLiteral("GpUrlAuth");
  static inline const QString KeyGpUrlApi = QStringLiteral("GpUrlApi");
  static inline const QString KeyGpUrlUpload = QStringLiteral("GpUrlUpload");
  static inline const QString KeyGpClientId = QStringLiteral("GpClientId");
  static inline const QString KeyGpClientSecret = QStringLiteral("GpClientSecret");
  static inline const QString KeyLastJob = QStringLiteral("LastJob");
  static inline const QString KeyWindowGeometry = QStringLiteral("WindowGeometry");
  static constexpr int DefaultJpgQuality = 80;
  static constexpr int MinJpgQuality = 10;
  static constexpr int MaxJpgQuality = 100;

  // "Zelbo/Zelbo.options" below the shared documents folder.
  static QString DefaultFilename();
  // The folder "Zelbo" below the shared documents folder.
  static QString DefaultFolderMain();

  const QString &Filename() const noexcept { return FFilename; }
  void SetFilename(const QString &AValue) { FFilename = AValue; }
  const TnIni &Ini() const noexcept { return FIni; }

  void Clear() { FIni.Clear(); }
  // A non-empty AFilename replaces Filename. A missing file leaves the
  // document unchanged; a file that exists but cannot be read raises
  // EInOutError.
  void LoadFromFile(const QString &AFilename = QString());
  // A non-empty AFilename replaces Filename; the folder is created and the
  // file replaced atomically. Raises EInOutError.
  void SaveToFile(const QString &AFilename = QString());
  void LoadFromStrings(const TnStringList &AStrings);
  void SaveToStrings(TnStringList &AStrings) const;

  // Fills "ExportJpgQuality" and "FolderMain" when missing or empty.
  void SupplyDefaults();
  // LoadFromFile (DefaultFilename when Filename is empty) and SupplyDefaults.
  void LoadWithDefaults();

  QString GetAsStr(const QString &ASection, const QString &AName) const;
  void SetAsStr(const QString &ASection, const QString &AName, const QString &AValue);
  // 0 when missing or not a number.
  int GetAsInt(const QString &ASection, const QString &AName) const;
  void SetAsInt(const QString &ASection, const QString &AName, int AValue);
  QString GetAsStrDefSection(const QString &AName) const { return GetAsStr(DefaultSection, AName); }
  void SetAsStrDefSection(const QString &AName, const QString &AValue) { SetAsStr(DefaultSection, AName, AValue); }
  int GetAsIntDefSection(const QString &AName) const { return GetAsInt(DefaultSection, AName); }
  void SetAsIntDefSection(const QString &AName, int AValue) { SetAsInt(DefaultSection, AName, AValue); }

  // --- the settings ---
  QString FolderMain() const { return GetAsStrDefSection(KeyFolderMain); }
  void SetFolderMain(const QString &AValue) { SetAsStrDefSection(KeyFolderMain, AValue); }
  // 80 when the text is not a number; numbers outside 10..100 are clamped.
  int ExportJpgQuality() const;
  void SetExportJpgQuality(int AValue) { SetAsIntDefSection(KeyExportJpgQuality, AValue); }
  QString PhotoEditor() const { return GetAsStrDefSection(KeyPhotoEditor); }
  void SetPhotoEditor(const QString &AValue) { SetAsStrDefSection(KeyPhotoEditor, AValue); }
  // The job folder's name (below FolderMain) opened last; selected again on start.
  QString LastJob() const { return GetAsStrDefSection(KeyLastJob); }
  void SetLastJob(const QString &AValue) { SetAsStrDefSection(KeyLastJob, AValue); }
  // The main window's size and place as Qt saves them, in Base64.
  QString WindowGeometry() const { return GetAsStrDefSection(KeyWindowGeometry); }
  void SetWindowGeometry(const QString &AValue) { SetAsStrDefSection(KeyWindowGeometry, AValue); }

  // Platform connection: a non-empty environment variable (ZELBO_GP_URL_AUTH
  // and so on) wins over a non-empty options value, which wins over the
  // build-time default.
  QString GpUrlAuth() const;
  QString GpUrlApi() const;
  QString GpUrlUpload() const;
  QString GpClientId() const;
  QString GpClientSecret() const;

private:
  QString Layered(const char *AEnvName, const QString &AKey, const char *ABuildDefault) const;

  QString FFilename;
  TnIni FIni;
};
