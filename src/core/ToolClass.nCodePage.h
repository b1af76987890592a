#pragma once
// The 8-bit "ANSI" code page of the files this system exchanges (job file, CSV,
// options), fixed to Windows-1252 so that files read the same on every machine,
// plus the byte-order-mark rules shared by every text-file reader and writer.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

enum class TnEncoding {
  // Reading: a UTF-8 or UTF-16 byte-order mark decides (and is skipped), else
  // Windows-1252. Writing: Windows-1252 without mark when every character fits,
  // otherwise UTF-8 with mark, so no character is ever lost.
  Default,
  // Windows-1252 only: no mark is looked for, and characters it cannot hold
  // are written as "?". For consumers that cannot take anything else.
  ANSI,
  // The explicit encodings write their mark and skip their own mark on reading.
  UTF8,
  UTF16LE,
  UTF16BE,
};

class TnCodePage {
public:
  TnCodePage() = delete;

  // --- Windows-1252 ---
  static QChar DecodeByte(uchar AByte) noexcept;
  // True when the code unit has a Windows-1252 byte.
  static bool CanEncode(QChar AChar) noexcept;
  static bool CanEncode(QStringView AText) noexcept;
  static QString Decode(QByteArrayView ABytes);
  // Unrepresentable characters become "?" (one per code point); AAllEncoded
  // tells whether none had to be replaced.
  static QByteArray Encode(QStringView AText, bool *AAllEncoded = nullptr);

  // --- byte-order marks ---
  // The encoding announced by a mark at the start of ABytes, or Default when
  // there is none; AMarkLength receives the mark's length in bytes (0 if none).
  static TnEncoding DetectMark(QByteArrayView ABytes, qsizetype *AMarkLength = nullptr) noexcept;
  // The mark written for AEncoding; empty for Default and ANSI.
  static QByteArray Mark(TnEncoding AEncoding);

  // --- whole texts of files and streams ---
  // Never fails: invalid UTF-8 reads as U+FFFD per bad sequence, an odd
  // trailing byte of UTF-16 as one U+FFFD.
  static QString DecodeText(QByteArrayView ABytes, TnEncoding AEncoding = TnEncoding::Default);
  // The bytes to store for AText, mark included (see TnEncoding).
  static QByteArray EncodeText(QStringView AText, TnEncoding AEncoding = TnEncoding::Default);

  static QString DecodeUtf8(QByteArrayView ABytes);
  static QString DecodeUtf16(QByteArrayView ABytes, bool ABigEndian);
  static QByteArray EncodeUtf16(QStringView AText, bool ABigEndian);
};
