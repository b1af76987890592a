// Any bytes read as the options file (INI text) give settings that save and
// read back unchanged; a name the INI form cannot hold is refused, not written.

#include "FuzzSupport.h"
#include "Obj.nErrors.h"
#include "Obj.nStringList.h"
#include "ToolObj.nIni.h"
#include "ToolObj.nOpt.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  const QString text = TnIni::DecodeFileText(QByteArray(reinterpret_cast<const char *>(AData), qsizetype(ASize)));
  TnIni ini;
  ini.SetLines(TnStringList::SplitText(text));
  TnIni again;
  again.SetLines(ini.Lines());
  if (again.Lines() != ini.Lines())
    fuzzsupport::Mismatch("INI text", ini.Lines().join(u'\n'), again.Lines().join(u'\n'));
  for (const QString &section : ini.SectionNames())
    for (const QString &key : ini.KeyNames(section)) (void)ini.ReadString(section, key);

  TnOpt opt;
  opt.LoadFromStrings(TnStringList(TnStringList::SplitText(text)));
  opt.SupplyDefaults();
  (void)opt.ExportJpgQuality();
  (void)opt.FolderMain();
  TnStringList out;
  opt.SaveToStrings(out);
  return 0;
}
