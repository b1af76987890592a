#pragma once
// QR code (model 2) encoder for code items: error correction level L, modes
// chosen per character, the smallest version that holds the text. Encode()
// builds the module matrix; Paint() encodes and draws it into a square.

#include "ToolClass.nStr.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

enum class TQRCodeMode { Numeric, Alphanumeric, Byte, Kanji };

// One run of input characters written in one mode; Start and Count are in
// UTF-16 code units of the text.
struct TQRCodeSegment {
  TQRCodeMode Mode = TQRCodeMode::Byte;
  int Start = 0;
  int Count = 0;
  friend bool operator==(const TQRCodeSegment &, const TQRCodeSegment &) = default;
};

class TQRCode {
public:
  static constexpr int MinVersion = 1;
  static constexpr int MaxVersion = 40;

  QString Code;
  TAlphaColor BarColor = 0xFF000000u;
  TAlphaColor BackColor = 0xFFFFFFFFu;

  // Builds the symbol for Code. AMask 0..7 forces a mask pattern; -1 picks the
  // one with the lowest penalty. False (and no symbol) when the text does not
  // fit version 40.
  bool Encode(int AMask = -1);

  // Encodes, then fills the largest centred square in ARect with BackColor
  // and the dark modules with BarColor; paints nothing when Encode fails.
  void Paint(QPainter &APainter, const QRectF &ARect);

  // --- the last symbol built (Version 0 when there is none) ---
  int Version() const { return FVersion; }
  int Size() const { return FSize; }
  bool Module(int AX, int AY) const;
  int Mask() const { return FMask; }
  // The penalty total of every mask tried in the last automatic choice.
  const std::vector<int> &MaskPenalties() const { return FMaskPenalties; }
  const std::vector<TQRCodeSegment> &Segments() const { return FSegments; }
  // True when the byte segments hold UTF-8 under the UTF-8 ECI header.
  bool Utf8Eci() const { return FUtf8Eci; }
  // Data codewords with terminator and padding, before error correction.
  const std::vector<std::uint8_t> &DataCodewords() const { return FDataCodewords; }

  // --- standard tables and building blocks ---
  static int SizeOfVersion(int AVersion) { return 17 + 4 * AVersion; }
  static int DataCodewordCount(int AVersion);
  static std::vector<int> AlignmentPositions(int AVersion);
  // Error correction codewords of one block over GF(256), x^8+x^4+x^3+x^2+1.
  static std::vector<std::uint8_t> ReedSolomon(const std::vector<std::uint8_t> &AData, int AEcCount);
  // Penalty of a finished matrix (row-major, 1 = dark): runs, 2x2 blocks,
  // finder-like patterns and dark/light balance.
  static int Penalty(const std::vector<std::uint8_t> &AModules, int ASize);

private:
  void Clear();

  int FVersion = 0;
  int FSize = 0;
  int FMask = -1;
  bool FUtf8Eci = false;
  std::vector<std::uint8_t> FModules;
  std::vector<int> FMaskPenalties;
  std::vector<TQRCodeSegment> FSegments;
  std::vector<std::uint8_t> FDataCodewords;
};
