#pragma once
// A template document: an ordered tree of items with the page at its root, a
// focused item, a selection and the clients that mirror it. Every change goes
// through the operations below, which tell the clients what changed in a fixed
// order; the file form, placeholders, undo and clipboard live here too.

#include "Obj.DocItem.h"
#include "Obj.nStringList.h"
#include "Obj.nTree.h"
#include "ToolObj.nMessageSink.h"
#include "ToolObj.nUndo.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <vector>

class TnClipboard;

using TDocNode = TnTreeNode<TDocItem>;
using PDocNode = TDocNode *;

// SkipLocked passes over locked items: what the page moves leaves them where they are.
enum class TEnumOption { EnumForward, EnumReverse, SelectedOnly, SkipPage, SkipLocked };
using TEnumOptions = TnEnumSet<TEnumOption>;

// Reorder: the item has a new place among its siblings (PreviousSiblingsCount);
// told for every sibling, back to front, so each may be placed in turn.
enum class TModifyClientOperation { BringToFront, SendToBack, AfterLoad, Show, Hide, Lock, Unlock, Reorder };
enum class TEnumAlignMode { Left, HCenter, Right, Top, VCenter, Bottom };

class TDocTree;

// Observes a document. Each notification carries the client's index, which is
// also the index of its slot in every item's ClientItems.
class TDocClient {
public:
  virtual ~TDocClient() = default;
  TDocTree *DocTree = nullptr; // assigned by whoever wires the client

  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Clear() = 0;
  virtual void InsertItem(PDocNode PItem, int AClientIndex) = 0;
  virtual void DeleteItem(PDocNode PItem, int AClientIndex) = 0;
  virtual void UpdateItem(PDocNode PItem, int AClientIndex) = 0;
  virtual void ModifyItem(PDocNode PItem, int AClientIndex, TEnumOptions AEnumOptions,
                          TModifyClientOperation AModifyClientOperation) = 0;
  virtual void ChangeFocusedItem(PDocNode PItem, int AClientIndex) = 0;
  virtual void UpdateSelection(const TRectF &ASelectionRect, int AClientIndex) = 0;
};

// The document's clients, not owned.
using TDocClientList = std::vector<TDocClient *>;

class TDocTreeBase {
public:
  TDocTreeBase() = default;
  TDocTreeBase(const TDocTreeBase &) = delete;
  TDocTreeBase &operator=(const TDocTreeBase &) = delete;
  virtual ~TDocTreeBase() = default;

  TnTree<TDocItem> &DITree() { return FTree; }
  const TnTree<TDocItem> &DITree() const { return FTree; }
  TDocClientList DocClients;
  int ClientCount() const { return int(DocClients.size()); }

  static TDocItem *GetDocItems(PDocNode ANode) { return ANode ? ANode->Data() : nullptr; }
  static PDocNode ParentItem(PDocNode ANode) { return ANode ? ANode->Parent() : nullptr; }
  static int ChildCount(PDocNode ANode) { return ANode ? int(ANode->ChildCount()) : 0; }
  static int PreviousSiblingsCount(PDocNode ANode) { return ANode ? int(ANode->PrevSiblingCount()) : 0; }

  PDocNode InsertItemBefore(PDocNode ANode);
  PDocNode InsertItemAfter(PDocNode ANode);
  PDocNode InsertItemFirst();
  PDocNode InsertItemLast();
  PDocNode InsertItemChildFirst(PDocNode ANode);
  PDocNode InsertItemChildLast(PDocNode ANode);

  // Also forgets FocusedItem (without telling the clients, who are cleared
  // too), so no pointer to a deleted node survives.
  void Clear();

  PDocNode FocusedItem() const { return FFocusedItem; }
  void SetFocusedItem(PDocNode ANode);

  void ClientsBeginUpdate();
  void ClientsEndUpdate();
  void ClientsClear();
  void ClientsInsertItem(PDocNode ANode);
  void ClientsDeleteItem(PDocNode ANode);
  void ClientsUpdateItem(PDocNode ANode, TDocClient *ASender);
  void ClientsChangeFocusedItem(PDocNode ANode, TDocClient *ASender);
  void ClientsModifyItem(PDocNode ANode, TDocClient *ASender, TEnumOptions AEnumOptions,
                         TModifyClientOperation AModifyClientOperation);

protected:
  // Gives the node's item its DocTree and with it one ClientItems slot per client.
  void AttachItem(PDocNode ANode);

  PDocNode FFocusedItem = nullptr;
  TnTree<TDocItem> FTree;
};

class TDocTree : public TDocTreeBase {
public:
  TDocTree();
  ~TDocTree() override;

  // --- structure ---
  void ClearWithNewPage();
  PDocNode Page() const;
  PDocNode InsertItem(TDocItemKind AItemKind, bool ASelectItem);
  PDocNode InsertChildFirst(TDocItemKind AItemKind, PDocNode PItemParent);

  // --- selection and geometry ---
  void DeleteSelected();
  PDocNode FirstSelected() const;
  int SelectedCount() const;
  // Selected items that are locked; the page neither moves nor resizes them.
  int SelectedLockedCount() const;
  void SelectAll(bool ADoUpdateSelectionRect);
  void DeSelectAll(bool ADoUpdateSelectionRect);
  TRectF CalcSelectionRect() const;
  void AdjustToNewBounds(const TRectF &AOldBounds, const TRectF &ANewBounds, TEnumOptions AEnumOptions,
                         bool ADoUpdateSelectionRect);
  void AlignSelected(TEnumAlignMode AEnumAlignMode);
  // The nodes of the walk are all taken before the first is moved, so each is
  // moved once, whatever its children and the direction of the walk.
  void ModifyItems(TEnumOptions AEnumOptions, TModifyClientOperation AModifyClientOperation);
  // One step in the stacking order: each selected item changes place with
  // the unselected sibling in front of it (forward) or behind it; a run of
  // selected siblings moves as one. False when nothing moved.
  bool CanStepSelected(bool AForward) const;
  bool StepSelected(bool AForward);
  // Places ANodes, children of AParent (nullptr: top level), in their given
  // order right in front of ABefore, one of AParent's other children
  // (nullptr: behind all). Refused (false) when any is not such a child.
  bool MoveItemsBefore(const std::vector<PDocNode> &ANodes, PDocNode AParent, PDocNode ABefore);

  // --- captions, IDs, walks ---
  bool IsCaptionUnique(const QString &ACaptionToCheck) const;
  QString UniqueCaption(const QString &ACaption) const;
  void PrepareIDs();
  PDocNode FindID(qint32 AID) const;
  // AProc returns false to stop. The next node is taken before AProc runs, so
  // AProc may delete or move the current node.
  using TEnumProc = std::function<bool(PDocNode, void *)>;
  void Enumerate(const TEnumProc &AProc, TEnumOptions AEnumOptions, void *APointer = nullptr);
  TEnumOptions CurrentEnumOptions() const { return FEnumOptions; }

  void ClientsInsertItems(TDocClient *ASender);
  void ClientsUpdateItems(TDocClient *ASender);
  void ClientsModifyItems(TDocClient *ASender, TEnumOptions AEnumOptions,
                          TModifyClientOperation AModifyClientOperation);
  void ClientsUpdateSelection(TDocClient *ASender);

  QString DumpToString() const;

  // --- settings ---
  TnStringList PlaceHolderList;
  bool IncludeBitmapsInFile = true;
  float DefaultPageWidth = 8;   // inches
  float DefaultPageHeight = 10; // inches
  // Where messages meant for the user go; standard error when none is set.
  void SetMessageSink(TnMessageSink *ASink) { FMessageSink = ASink; }
  TnMessageSink *MessageSink() const;

  // --- file form and placeholders ---
  static QStringList DefaultPlaceHolderNames();
  void SaveToStringList(TnStringList &ASL, const QString &AFileName, bool ASelected);
  QString SaveToString(const QString &AFileName, bool ASelected, bool AAsCommaText);
  void SaveToStream(QIODevice *AStream, const QString &AFileName);
  // Atomic: a failed save leaves the previous file as it was. Raises
  // EInOutError when the file cannot be written.
  void SaveToFile(const QString &AFileName);
  bool LoadFromStringList(TnStringList &ASL, const QString &AFileName, bool AVersionCheck, bool AAddMode,
                          bool AIncludeBitmaps, const QString &AExpectedVersion);
  bool LoadFromString(const QString &AString, const QString &AFileName, bool AVersionCheck, bool AAddMode,
                      bool AIncludeBitmaps, bool AAsCommaText);
  // Items nested deeper than this below the page refuse the whole file
  // (LoadError), checked while it is read; no real template comes near it.
  static constexpr int kMaxNesting = 1000;
  void LoadFromStream(QIODevice &AStream, const QString &AFileName);
  // Raises EInOutError when the file cannot be opened.
  void LoadFromFile(const QString &AFileName);
  // Why the last LoadFromStream left an empty page instead of the document
  // (a wrong version, a cut or malformed block); empty when it loaded.
  const QString &LoadError() const { return FLoadError; }

  void SaveDocItemsToStringList(TnStringList &ASL) const;
  QString SaveDocItemsToCommaText() const;
  void UpdateDocItemsFromStringList(const TnStringList &ASL);
  void UpdateDocItemsFromCommaText(const QString &ACommaText);

  QString ReplacePlaceHolders(const QString &AString) const;

  // --- undo and clipboard ---
  TnUndoMemStream &UndoStack() { return FUndo; }
  void ResetUndo();
  void AddUndoSnapshot();
  void Undo();
  void Redo();
  bool CanUndo() const { return FUndo.CanUndo(); }
  bool CanRedo() const { return FUndo.CanRedo(); }
  bool UndoActive() const { return FUndoActive; }
  void ClipboardCopySelected(TnClipboard &AClipboard);
  void ClipboardCutSelected(TnClipboard &AClipboard);
  void ClipboardPaste(TnClipboard &AClipboard);

private:
  // Tells the clients the new order of AParent's children.
  void ClientsReorderChildren(PDocNode AParent);
  void ApplyNewItemDefaults(TDocItem &AItem);
  // The defaults of a new item except its caption.
  void ApplyKindDefaults(TDocItem &AItem) const;
  void ShowMessage(const QString &AMessage);
  // The template file form; raises on any error (callers report it).
  void WriteFileForm(QIODevice &AStream, const QString &AFileName);

  TnUndoMemStream FUndo;
  bool FUndoActive = false;
  QString FLoadError;
  TEnumOptions FEnumOptions;
  TnMessageSink *FMessageSink = nullptr;
  mutable TnStdErrMessageSink FStdErrSink;
};

// Image paths of item lines, made relative to or absolute from a folder.
class TDocUtils {
public:
  TDocUtils() = delete;
  static void AbsToRelPaths(TnStringList &ASL, const QString &ABasePath, bool ASkipPlaceholders);
  static void RelToAbsPaths(TnStringList &ASL, const QString &ABasePath, bool ASkipPlaceholders);
  static QString AbsToRelPaths(const QString &ACommaText, const QString &ABasePath, bool ASkipPlaceholders);
  static QString RelToAbsPaths(const QString &ACommaText, const QString &ABasePath, bool ASkipPlaceholders);
};
