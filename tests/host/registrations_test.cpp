// What the importers register, held to the lists they follow: per family
// of importers, each class with its counts of methods, properties and
// indexed properties and its member names in registration order, the
// classes and types in their order, and each event type with its adapter.
// One compilation of the machine (every built-in and optional importer)
// serves every table.
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <sstream>

#include "tests/bindings/support/registered_types.h"
#include "tests/support/machine.h"

namespace {

using namespace test_support;

// The additional controls.
const TClassMembers kAdditional[] = {
    {"TCustomImage", "0/2/0", "Canvas Picture"},
    {"TCustomBitBtn", "1/0/0", "Click"},
    {"TCustomSpeedButton", "1/0/0", "Click"},
    {"TTrayIcon", "3/4/0", "Hide Show ShowBalloonHint Animate AnimateInterval Icons ShowIcon"},
    {"TGridColumns", "0/0/1", "Items"},
    {"TCustomStringGrid", "10/3/4",
     "Clean CopyToClipboard LoadFromCSVStream LoadFromCSVFile SaveToCSVStream SaveToCSVFile AutoSizeColumns "
     "AutoSizeColumn DeleteCol DeleteRow Cells Cols Rows EditorMode Col Row Objects"},
    {"TValueListEditor", "4/2/2", "Clear FindRow InsertRow IsEmptyRow Modified FixedRows Keys Values"},
    {"TCheckListBox", "2/0/1", "CheckAll Toggle Checked"},
    {"TColorBox", "0/1/0", "Items"},
    {"TImage", "0/0/0", ""},
    {"TStaticText", "0/0/0", ""},
};

// The common controls: their own blocks, the tree and list views.
const TClassMembers kCommon[] = {
    {"TCustomImageList", "3/1/0", "Count Draw DrawEffect GetBitmap"},
    {"TToolButton", "1/0/0", "Click"},
    {"TTabSheet", "0/2/0", "PageControl TabIndex"},
    {"TStatusPanels", "0/0/1", "Items"},
    {"TPopupNotifier", "3/0/0", "Hide Show ShowAtPos"},
    {"TCustomTabControl", "0/6/1", "MultiLine PageCount PageIndex TabHeight TabWidth TabPosition Page"},
    {"TTreeNode", "39/28/1",
     "Create AlphaSort BottomExpanded FindNode GetFirstChild GetFirstVisibleChild GetLastChild GetLastVisibleChild "
     "GetNext GetNextChild GetNextExpanded GetNextMultiSelected GetNextSibling GetNextSkipChildren "
     "GetNextVisibleSibling GetParentNodeOfAbsoluteLevel GetPrev GetPrevChild GetPrevExpanded GetPrevMultiSelected "
     "GetPrevSibling GetPrevVisible GetPrevVisibleSibling GetTextPath HasAsParent IndexOf IndexOfText Collapse "
     "ConsistencyCheck Delete DeleteChildren EndEdit Expand ExpandParents FreeAllNodeData MakeVisible MoveTo "
     "MultiSelectGroup Update AbsoluteIndex Count Cut Data Deleting DropTarget Expanded Focused Handle HasChildren "
     "ImageIndex Index IsFullHeightVisible IsVisible Items Level MultiSelected OverlayIndex Owner Parent Selected "
     "SelectedIndex StateIndex States SubTreeCount Text TreeNodes TreeView Visible"},
    {"TTreeNodes", "32/4/2",
     "Add AddChild AddChildFirst AddChildObject AddChildObjectFirst AddFirst AddNode AddObject AddObjectFirst "
     "FindNodeWithData FindNodeWithText FindNodeWithTextPath FindTopLvlNode GetFirstNode GetFirstVisibleNode "
     "GetLastExpandedSubNode GetLastNode GetLastSubNode GetLastVisibleNode GetSelections Insert InsertBehind "
     "InsertObject InsertObjectBehind IsMultiSelection BeginUpdate ConsistencyCheck Delete EndUpdate "
     "FreeAllNodeData SelectionsChanged MultiSelect Count Item KeepCollapsedNodes SelectionCount TopLvlCount "
     "TopLvlItems"},
    {"TCustomTreeView", "31/3/0",
     "AlphaSort ConsistencyCheck ClearSelection GetNodeAt GetNodeWithExpandSignAt IsEditing BeginUpdate EndUpdate "
     "FullCollapse FullExpand LoadFromFile SaveToFile LoadFromStream SaveToStream LockSelectionChangeEvent "
     "UnlockSelectionChangeEvent GetFirstMultiSelected GetLastMultiSelected Select SelectList SelectionVisible "
     "MakeSelectionVisible ClearInvisibleSelection StoreCurrentSelection ApplyStoredSelection MoveToNextNode "
     "MoveToPrevNode MovePageDown MovePageUp MoveHome MoveEnd Selected BottomItem TopItem"},
    {"TListItem", "3/15/1",
     "Create Delete MakeVisible Caption Checked Cut Data DropTarget Focused Index ImageIndex Left ListView Owner "
     "Selected StateIndex SubItems Top SubItemImages"},
    {"TListItems", "13/2/1",
     "Add AddItem BeginUpdate Clear Delete EndUpdate Exchange Move FindCaption FindData IndexOf Insert InsertItem "
     "Count Owner Item"},
    {"TListColumns", "1/0/1", "Add Items"},
    {"TCustomListView", "12/13/1",
     "AddItem AlphaSort Sort BeginUpdate Clear EndUpdate GetItemAt GetNearestItem GetNextItem ClearSelection "
     "SelectAll IsEditing Canvas Checkboxes Column ColumnCount DropTarget FlatScrollBars FullDrag HotTrack "
     "ItemFocused ItemIndex SelCount Selected LastSelected TopItem"},
};

// The grid and extra controls.
const TClassMembers kGridAndExtra[] = {
    {"TCustomXGrid", "0/0/0", ""},
    {"TCustomXDBGrid", "4/5/0",
     "SelectedField SortedField SelectedIndex SelectedColumn LocateStr CheckSortingImage ActivateFilter ResetFilter "
     "ShowFilterForm"},
    {"TxDBGrid", "0/1/0", "EditorMode"},
    {"TxDBGridColumns", "2/0/1", "Add ResetSorted Items"},
    {"TxColumn", "0/4/0", "Field xField Sorted xSorted"},
    {"TFormsBar", "8/3/1",
     "AddForm InsertForm InsertFormWithParent ReplaceForm RemoveForm ActivateForm CloseAll SetActiveControl FormCount "
     "ActiveForm FocusTimerEnabled Items"},
    {"TBarCodeHook", "0/1/0", "BarCode"},
    {"TxColumnTitle", "0/0/0", ""},
    {"TxLabeledEdit", "0/0/0", ""},
};

// IBX: the database, transaction, statement, dataset, blob, service, event,
// monitor and extraction classes.
const TClassMembers kIBX[] = {
    {"TIBDatabase", "17/5/2", "CloseDataSets CheckActive CheckInactive CreateDatabase DropDatabase ForceClose GetFieldNames GetTableNames IndexOfDBConst TestConnected CheckDatabaseName AddTransaction FindTransaction FindDefaultTransaction RemoveTransaction RemoveTransactions GenID IsReadOnly SQLObjectCount SQLObjects HandleIsShared TransactionCount Transactions InternalTransaction"},
    {"TIBTransaction", "13/4/2", "Commit CommitRetaining Rollback RollbackRetaining StartTransaction CheckInTransaction CheckNotInTransaction AddDatabase FindDatabase FindDefaultDatabase RemoveDatabase RemoveDatabases CheckDatabasesInList InTransaction DatabaseCount Databases SQLObjectCount SQLObjects HandleIsShared"},
    {"TIBBase", "2/3/0", "CheckDatabase CheckTransaction Database Transaction Owner"},
    {"TIBDatabaseInfo", "0/31/0", "Allocation BaseLevel DBFileName DBSiteName DBImplementationNo DBImplementationClass NoReserve ODSMinorVersion ODSMajorVersion PageSize Version CurrentMemory ForcedWrites MaxMemory NumBuffers SweepInterval UserNames Fetches Marks Reads Writes BackoutCount DeleteCount ExpungeCount InsertCount PurgeCount ReadIdxCount ReadSeqCount UpdateCount DBSQLDialect ReadOnly"},
    {"TIBXSQLVAR", "6/21/0", "Assign Clear LoadFromFile LoadFromStream SaveToFile SaveToStream AsDate AsTime AsDateTime AsDouble AsFloat AsCurrency AsInt64 AsInteger AsLong AsShort AsString AsVariant AsBoolean Value IsNull IsNullable Index Modified Name Size SQLType"},
    {"TIBXSQLDA", "2/5/1", "AddName ByName Count Modified Names RecordSize Vars UniqueRelationName"},
    {"TIBSQL", "16/14/2", "BatchInput BatchOutput CheckClosed CheckOpen CheckValidStatement Close Current ExecQuery FieldByName FN ParamByName PN FreeHandle Next Prepare GetUniqueRelationName Bof Eof Fields FieldIndex FieldCount Open Params Plan Prepared RecordCount RowsAffected SQLType GenerateParamNames UniqueRelationName Base Handle"},
    {"TIBBatch", "1/3/0", "ReadyFile Columns Filename Params"},
    {"TIBBatchInput", "1/0/0", "ReadParameters"},
    {"TIBBatchOutput", "1/0/0", "WriteColumns"},
    {"TIBOutputDelimitedFile", "1/3/0", "Create ColDelimiter OutputTitles RowDelimiter"},
    {"TIBInputDelimitedFile", "2/4/0", "Create GetColumn ColDelimiter ReadBlanksAsNull RowDelimiter SkipTitles"},
    {"TIBCustomDataSet", "10/0/0", "ApplyUpdates CachedUpdateStatus CancelUpdates FetchAll FullRefresh RefreshVisibleRows LocateNext RecordModified RevertRecord Undelete"},
    {"TIBDataSet", "8/8/0", "Prepare UnPrepare BatchInput BatchOutput ExecSQL ParamByName PN FindParam QDelete QInsert QRefresh QSelect QModify StatementType Params OrderFields"},
    {"TIBQuery", "9/9/0", "Prepare UnPrepare BatchInput BatchOutput ExecSQL ParamByName PN FindParam OutParamByName Prepared ParamCount StatementType RowsAffected GenerateParamNames Text QSelect OutParams OutParamCount"},
    {"TIBStoredProc", "7/5/0", "ExecProc PN ParamByName Prepare UnPrepare FindOutParam OutParam ParamCount OutParamCount Prepared StoredProcedureNames Params"},
    {"TIBUpdateSQL", "0/1/2", "DataSet Query SQL"},
    {"TIBTable", "8/3/1", "AddIndex CreateTable DeleteIndex DeleteTable EmptyTable GetIndexNames GetDetailLinkFields GotoCurrent Exists IndexFieldCount TableNames IndexFields"},
    {"TIBBatchMove", "1/4/0", "Execute ChangedCount KeyViolCount MovedCount ProblemCount"},
    {"TIBBlobStream", "8/3/0", "Finalize LoadFromFile LoadFromStream SaveToFile SaveToStream Truncate CheckReadable CheckWritable Mode Modified Database"},
    {"TIBCustomService", "2/0/1", "Attach Detach ServiceParamBySPB"},
    {"TIBControlService", "1/1/0", "ServiceStart IsServiceRunning"},
    {"TIBControlAndQueryService", "2/1/0", "GetNextLine GetNextChunk Eof"},
    {"TIBConfigService", "9/0/0", "ShutdownDatabase SetSweepInterval SetDBSqlDialect SetPageBuffers ActivateShadow BringDatabaseOnline SetReserveSpace SetAsyncMode SetReadOnly"},
    {"TIBValidationService", "2/1/1", "FetchLimboTransactionInfo FixLimboTransactionErrors LimboTransactionInfo LimboTransactionInfoCount"},
    {"TLimboTransactionInfo", "0/8/0", "MultiDatabase ID HostSite RemoteSite RemoteDatabasePath State Advise Action"},
    {"TIBSecurityService", "5/1/1", "DisplayUsers DisplayUser AddUser DeleteUser ModifyUser UserInfo UserInfoCount"},
    {"TUserInfo", "0/6/0", "UserName FirstName MiddleName LastName GroupID UserID"},
    {"TIBEvents", "2/1/0", "RegisterEvents UnRegisterEvents DeferredRegister"},
    {"TIBSQLMonitor", "1/0/0", "Release"},
    {"TIBExtract", "4/0/0", "GetArrayField GetFieldType GetCharacterSets ExtractObject"},
};

// ZeosLib.
const TClassMembers kZeos[] = {
    {"TZAbstractRODataset", "7/1/0", "FetchAll ExecSQL RowsAffected ParamByName PN Prepare Unprepare Prepared"},
    {"TZStoredProc", "1/0/0", "ExecProc"},
    {"TZAbstractConnection", "19/3/0", "Connect Disconnect Reconnect Ping StartTransaction Commit Rollback PrepareTransaction CommitPrepared RollbackPrepared PingServer ExecuteDirect GetProtocolNames GetCatalogNames GetSchemaNames GetTableNames GetStoredProcNames ShowSQLHourGlass HideSQLHourGlass InTransaction ClientVersionStr ServerVersionStr"},
    {"TZAbstractDataset", "6/3/0", "ApplyUpdates CommitUpdates CancelUpdates RevertRecord RefreshCurrentRow EmptyDataSet UpdatesPending Sequence SequenceField"},
    {"TZUpdateSQL", "0/2/0", "DataSet ParamCount"},
    {"TZSequence", "5/0/0", "GetCurrentValue GetNextValue GetCurrentValueSQL GetNextValueSQL CloseSequence"},
    {"TZSQLMonitor", "2/0/0", "Save SaveToFile"},
    {"TZIBEventAlerter", "2/0/0", "RegisterEvents UnRegisterEvents"},
    {"TZSQLProcessor", "7/1/1", "LoadFromStream LoadFromFile Execute Parse Clear ParamByName PN StatementCount Statements"},
};

// The report engine's values.
const TClassMembers kReport[] = {
    {"TfrValue", "0/5/0", "Typ OtherKind DataSet Field DSet"},
    {"TfrReport", "27/17/0",
     "Clear FindVariable GetVariableValue GetVarList GetCategoryList FindObject FillQueryParams LoadFromStream "
     "SaveToStream LoadFromFile LoadFromXMLFile LoadFromXMLStream SaveToFile SaveToXMLFile SaveToXMLStream "
     "LoadTemplate SaveTemplate LoadPreparedReport SavePreparedReport DesignReport PrepareDsigner PrepareReport "
     "ShowReport ShowPreparedReport PrintPreparedReport ChangePrinter EditPreparedReport Subject KeyWords Comments "
     "ReportAutor ReportVersionMajor ReportVersionMinor ReportVersionRelease ReportVersionBuild ReportCreateDate "
     "ReportLastChange Pages EMFPages Variables Values FinalPass FileName Terminated"},
    {"TfrPreview", "14/3/0",
     "Connect OnePage TwoPages PageWidth First Next Prev Last SaveToFile LoadFromFile Print Edit Find ExportTo "
     "AllPages Page Zoom"},
    {"TfrObject", "1/1/0", "Assign Memo"},
    {"TfrView", "1/7/0", "Create FillColor Stretched Frames FrameColor FrameStyle FrameWidth Format"},
    {"TfrPage", "21/14/0",
     "Create CreatePage TopMargin BottomMargin LeftMargin RightMargin Clear Delete FindObjectByID FindObject "
     "FindRTObject ChangePaper ShowBandByName ShowBandByType NewPage NewColumn NextColumn RowsLayout StartColumn "
     "StartRowsLayoutNonDataBand AdvanceRow ColCount ColWidth ColGap UseMargins Margins PrintToPrevPage "
     "Orientation LayoutOrder LastRowHeight RowStarted LastBandType CurY CurBottomY pgSize"},
    {"TfrPages", "4/1/1", "Clear Add Delete PageByName Count Pages"},
    {"TfrEMFPages", "4/1/0", "Clear Add Insert Delete Count"},
    {"TfrValues", "3/1/1", "AddValue FindVariable Clear Items Objects"},
    {"TfrVariables", "3/1/3", "Clear Delete IndexOf Count Variable Value Name"},
    {"TfrPrinter", "0/8/0", "Orientation PaperSize PaperWidth PaperHeight PaperSizesNum Printer PrinterIndex Printers"},
    {"TPrinter", "5/14/0",
     "SetPrinter Abort BeginDoc EndDoc Refresh PrinterIndex PrinterName Printing PrinterType CanPrint Copies "
     "Printers FileName Fonts PageHeight PageWidth PageNumber Title Canvas"},
};

// XML documents.
const TClassMembers kXML[] = {
    {"TDOMNode", "16/17/0",
     "GetChildNodes InsertBefore ReplaceChild DetachChild RemoveChild AppendChild HasChildNodes CloneNode "
     "IsSupported HasAttributes Normalize LookupPrefix LookupNamespaceURI IsDefaultNamespace FindNode CompareName "
     "NodeName NodeValue NodeType ParentNode FirstChild LastChild ChildNodes PreviousSibling NextSibling "
     "Attributes OwnerDocument NamespaceURI LocalName Prefix TextContent baseURI Flags"},
    {"TDOMNode_WithChildren", "1/0/0", "InternalAppend"},
    {"TDOMNode_TopLevel", "0/2/0", "InputEncoding XMLEncoding"},
    {"TDOMNodeList", "0/2/1", "Count Length Item"},
    {"TDOMNamedNodeMap", "6/1/1",
     "GetNamedItem SetNamedItem RemoveNamedItem getNamedItemNS setNamedItemNS removeNamedItemNS Length Item"},
    {"TDOMCharacterData", "5/2/0", "Length Data SubstringData AppendData InsertData DeleteData ReplaceData"},
    {"TDOMImplementation", "3/0/0", "HasFeature CreateDocumentType CreateDocument"},
    {"TDOMDocument", "15/6/0",
     "IndexOfNS CreateElement CreateDocumentFragment CreateTextNode CreateComment CreateCDATASection "
     "CreateProcessingInstruction CreateAttribute CreateEntityReference GetElementsByTagName ImportNode "
     "CreateElementNS CreateAttributeNS GetElementsByTagNameNS GetElementById DocType Impl DocumentElement "
     "documentURI XMLVersion XMLStandalone"},
    {"TXMLDocument", "1/0/0", "Create"},
    {"TDOMAttr", "0/6/0", "Name Specified Value OwnerElement IsID DataType"},
    {"TDOMElement", "16/1/1",
     "GetAttribute SetAttribute RemoveAttribute GetAttributeNode SetAttributeNode RemoveAttributeNode "
     "GetElementsByTagName GetAttributeNS SetAttributeNS RemoveAttributeNS GetAttributeNodeNS SetAttributeNodeNS "
     "GetElementsByTagNameNS hasAttribute hasAttributeNS FindElement TagName AttribStrings"},
    {"TDOMText", "2/0/0", "SplitText IsElementContentWhitespace"},
    {"TDOMDocumentType", "0/6/0", "Name Entities Notations PublicID SystemID InternalSubset"},
    {"TDOMNotation", "0/2/0", "PublicID SystemID"},
    {"TDOMEntity", "0/4/0", "PublicID SystemID NotationName XMLVersion"},
    {"TDOMProcessingInstruction", "0/2/0", "Target Data"},
};

// Charts.
const TClassMembers kChart[] = {
    {"TChartSeries", "16/0/2",
     "Add AddNull AddX AddY Clear Count Delete IsEmpty ListSource LastValueIndex MaxXValue MinXValue MaxYValue "
     "MinYValue SetText FormattedMark XValue YValue"},
    {"TChartSeriesList", "2/0/1", "Clear Count Items"},
    {"TBubbleSeries", "0/0/0", ""},
    {"TChart", "8/0/0",
     "PaintOnCanvas AddSeries ClearSeries DeleteSeries DisableRedrawing EnableRedrawing Prepare RemoveSeries"},
    {"TCustomChartSource", "4/1/0", "FormatItem FormatItemXYText XOfMax XOfMin Count"},
    {"TListChartSource", "8/1/0", "Add Clear CopyFrom Delete SetText SetXValue SetYValue Sort Sorted"},
};

// A unit's served classes and the members they add in all.
struct TUnitTotal {
  // Labels the unit in a failure message and takes no part in the sums.
  const char* Unit;
  // Classes whose counts are added up. A vector lets the rows differ in length. The order doesn't
  // matter here, but a class named twice would be counted twice.
  std::vector<const char*> Classes;
  // The expected sum as "methods/properties/indexed properties". It is compared as text, so it has
  // to be written without spaces or leading zeros, as in "21/12/8".
  const char* Counts;
};

// Each sum follows from the per-class tables above, so a member added to one of these classes
// changes two places: its own row and its unit's total. For the grid and extra controls the
// methods are 4+0+2+0+8+0 = 14, the properties 5+1+0+4+3+1 = 14 and the indexed properties
// 0+0+1+0+1+0 = 2. Classes with "0/0/0", such as TImage, can be left out without changing a sum.
const TUnitTotal kTotals[] = {
    {"additional controls",
     {"TCustomBitBtn", "TCustomSpeedButton", "TCustomImage", "TTrayIcon", "TGridColumns", "TCustomStringGrid",
      "TValueListEditor", "TCheckListBox", "TColorBox"},
     "21/12/8"},
    {"common controls",
     {"TCustomImageList", "TToolButton", "TTabSheet", "TStatusPanels", "TPopupNotifier", "TTreeNode", "TTreeNodes",
      "TCustomTreeView", "TListItem", "TListItems", "TListColumns", "TCustomListView", "TCustomTabControl"},
     "138/74/9"},
    {"grid and extra controls",
     {"TCustomXDBGrid", "TxDBGrid", "TxDBGridColumns", "TxColumn", "TFormsBar", "TBarCodeHook"},
     "14/14/2"},
    {"report",
     {"TfrReport", "TfrPreview", "TfrObject", "TfrView", "TfrPage", "TfrPages", "TfrEMFPages", "TfrValues", "TfrValue",
      "TfrVariables", "TfrPrinter", "TPrinter"},
     "83/73/5"},
    {"XML",
     {"TDOMNode", "TDOMNode_WithChildren", "TDOMNode_TopLevel", "TDOMNodeList", "TDOMNamedNodeMap", "TDOMCharacterData", "TDOMImplementation", "TDOMDocument",
      "TXMLDocument", "TDOMAttr", "TDOMElement", "TDOMText", "TDOMDocumentType", "TDOMNotation", "TDOMEntity",
      "TDOMProcessingInstruction"},
     "65/51/3"},
    {"chart",
     {"TChartSeries", "TChartSeriesList", "TBubbleSeries", "TChart", "TCustomChartSource", "TListChartSource"},
     "38/2/3"},
};

// Classes and types each unit registers, in its order, after the unit's
// first type (a class an earlier unit registered keeps its place).
struct TOrder {
  // Shown by the trace in front of a failure, so that rows with the same first type can be told
  // apart.
  const char* Unit;
  // The place of this type in the registration order is the lower bound for the row: names
  // registered before it are passed over. It need not be one of the names itself. TBalloonFlags is
  // not listed in its row, while TxGridOption opens the list of types it bounds.
  const char* FirstType;
  // Names in the order in which they must be registered. Other registrations may stand between two
  // neighbours, since positions are compared and not counted.
  std::vector<const char*> Names;
};
// The grid and extra controls take two rows with the same first type, one for plain types and one
// for classes. Each row is checked by itself, so the order inside each list is held, but not how
// types and classes are interleaved. A new name belongs at the place where the unit registers it,
// not at the end of the list.
const TOrder kOrders[] = {
    {"additional controls", "TBalloonFlags",
     {"TCustomBitBtn", "TBitBtn", "TCustomSpeedButton", "TSpeedButton", "TStaticText", "TCustomImage", "TImage",
      "TShape", "TBevel", "TLabeledEdit", "TSplitter", "TTrayIcon", "TMaskEdit", "TCheckListBox", "TScrollBox",
      "TApplicationProperties", "TPairSplitterSide", "TPairSplitter", "TColorBox", "TColorListBox", "TGridColumn",
      "TGridColumns", "TCustomStringGrid", "TStringGrid", "TValueListEditor"}},
    {"grid and extra controls: types", "TxGridOption",
     {"TxGridOption", "TxGridOptions", "TxGridSaveOptions", "TxSaveOptions", "TxGridDrawState", "TxGridState",
      "TxColumnButtonStyle", "TxTitleStyle", "TxGridFlagsOption", "TxSortOrder", "TxCellHintPriority",
      "TxMouseWheelOption", "TxGridStyle", "TCellCursorPos", "TxDBGridOption", "TxDbGridOptions",
      "TxDbGridExtraOption", "TxDbGridExtraOptions"}},
    {"grid and extra controls: classes", "TxGridOption",
     {"TCustomXGrid", "TxColumnTitle", "TxColumn", "TxDBGridColumns", "TCustomXDBGrid", "TxDBGrid", "TEmbededButton",
      "TxSpeedBtn", "TxBitBtn", "TEmbededLabel", "TCustomLabeledDBEdit", "TLabeledDBEdit", "TxLabeledEdit",
      "TCustomLabeledDBCombo", "TLabeledDBCombo", "TCustomLabeledDBLookupCombo", "TCustomDBEditButton",
      "TDBEditButton", "TxDBCheckBox", "TxEditButton", "TxLabeledCombo", "TLabeledDBLookupCombo", "TMoFrame",
      "TFormsBar", "TBarCodeHook"}},
    {"report: classes", "TfrBandType",
     {"TfrReport", "TfrDBDataSet", "TfrCompositeReport", "TfrUserDataset", "TfrTextExport", "TfrHTMExport",
      "TfrCSVExport", "TfrDesigner", "TfrPreview", "TfrObject", "TfrView", "TfrMemoView", "TfrBarCodeObject",
      "TfrBarCodeView", "TfrShapeObject", "TfrShapeView", "TfrCheckBoxObject", "TfrCheckBoxView",
      "TfrRoundRectObject", "TfrRoundRectView", "TfrPictureView", "TfrBand", "TfrRect", "TfrPage", "TfrPages",
      "TfrEMFPages", "TfrMemoStrings", "TfrValues", "TfrValue", "TfrTDataSet", "TfrTField", "TfrTBlobField",
      "TfrVariables", "TfrPrinter", "TPrinter", "TlrCairoExport"}},
};

// Event types with the adapters that serve them.
const std::pair<const char*, const char*> kEvents[] = {
    // Additional controls.
    {"TCheckListClicked", "TCheckListClickedHandler"},
    {"TOnDrawCell", "TOnDrawCellHandler"},
    {"TOnPrepareCanvasEvent", "TOnPrepareCanvasEventHandler"},
    {"TOnCompareCells", "TOnCompareCellsHandler"},
    {"TOnSelectCellEvent", "TOnSelectCellEventHandler"},
    {"TOnSelectEvent", "TOnSelectEventHandler"},
    {"TValidateEntryEvent", "TValidateEntryEventHandler"},
    {"TGetCellHintEvent", "TGetCellHintEventHandler"},
    // Common controls.
    {"TTabChangingEvent", "TObjVarBoolHandler"},
    {"TDrawTabEvent", "TDrawTabHandler"},
    {"TTabGetImageEvent", "TTabGetImageHandler"},
    {"TDrawPanelEvent", "TDrawPanelHandler"},
    {"TTVChangingEvent", "TObjObjVarBoolHandler"},
    {"TTVChangedEvent", "TTooObjectHandler"},
    {"TTVEditingEvent", "TObjObjVarBoolHandler"},
    {"TTVEditedEvent", "TSenderObjVarStrHandler"},
    {"TTVExpandingEvent", "TTVExpandingHandler"},
    {"TTVCollapsingEvent", "TObjObjVarBoolHandler"},
    {"TTVExpandedEvent", "TTooObjectHandler"},
    {"TTVCompareEvent", "TTVNodeCompareHandler"},
    {"TLVChangeEvent", "TLVChangeHandler"},
    {"TLVColumnRClickEvent", "TLVColumnRClickHandler"},
    {"TLVSelectItemEvent", "TSenderObjBoolHandler"},
    // Grid and extra controls.
    {"TOnEditButtonClick", "TOnEditButtonClickHandler"},
    {"TOnGetImageIndexFromField", "TOnGetImageIndexFromFieldHandler"},
    {"TxDBGridClickEvent", "TxDBGridClickEventHandler"},
    {"TxMovedEvent", "TxMovedEventHandler"},
    {"TxDrawColumnCellEvent", "TxDrawColumnCellEventHandler"},
    // Report.
    {"TPrintReportEvent", "TPrintReportEventHandler"},
    {"TBeginDocEvent", "TBeginEndDocEventHandler"},
    {"TEndDocEvent", "TBeginEndDocEventHandler"},
    {"TDetailEvent", "TDetailEventHandler"},
    {"TBeginPageEvent", "TBeginEndPageEventHandler"},
    {"TEndPageEvent", "TBeginEndPageEventHandler"},
    {"TEnterRectEvent", "TEnterRectEventHandler"},
    {"TfrProgressEvent", "TBeginEndPageEventHandler"},
    {"TFunctionEvent", "TFunctionEventHandler"},
};

// The tests look up types and registrations in one compiler that lives as long as the suite, so
// they can run in any order or alone. A test that added or changed a registration here would alter
// what the tests after it see; such a test needs a machine of its own.
class Registrations : public testing::Test {
 protected:
  // GoogleTest calls this once, before the first test of the suite and before a fixture object
  // exists, hence the static member. The script does nothing: the tests need what the importers
  // register, not what a program does. A failure to start is not reported here but by the tests
  // that look at StartupError.
  static void SetUpTestSuite() { Machine = new TMachine(ProjectXml("program p; begin end.")); }
  // Runs once after the last test. Types and members obtained through Compiler() must not be used
  // past this point.
  static void TearDownTestSuite() {
    delete Machine;
    // With the pointer cleared, a repeated run of the suite starts from the same state as the
    // first, and SetUpTestSuite builds a new machine.
    Machine = nullptr;
  }
  // Reaches the compiler through the shared machine, so it can be called only between
  // SetUpTestSuite and TearDownTestSuite. Callers borrow the pointer and don't free it.
  static TVpCompiler* Compiler() { return Machine->Host->Compiler(); }
  // Looks a type up by its registered name. The result can be null, which is why the loops over
  // the tables test it before they read from it.
  static TVpType* Type(const char* AName) { return RegisteredType(Compiler(), AName); }
  // The span takes each table with its length from the array type, so rows can be added without a
  // count to keep in step. The function must go on returning void, because GoogleTest's ASSERT
  // macros leave it with a plain return.
  static void CheckMembers(std::span<const TClassMembers> ARows) {
    // Checked first, so that a machine that did not start is reported with its own message and not
    // as a long run of missing members. The ASSERT ends this helper, not the test that called it:
    // statements after CheckMembers in a test still run.
    ASSERT_EQ(Machine->StartupError, "");
    ExpectMembers(Compiler(), ARows);
  }
  // Static because GoogleTest creates a new fixture object for each test, while the machine has to
  // outlast them.
  static TMachine* Machine;
};
// The one definition the static member needs outside the class. It stays null until SetUpTestSuite
// runs.
TMachine* Registrations::Machine = nullptr;

// Rows with "0/0/0" and an empty name list, here TImage and TStaticText, are checks too: they hold
// that the class is there and adds no members of its own, so giving it one means changing the row.
TEST_F(Registrations, AdditionalControls) { CheckMembers(kAdditional); }

// Besides the member table this test looks at the value type of two properties, which the counts
// and names in kCommon can't show.
TEST_F(Registrations, CommonControls) {
  CheckMembers(kCommon);
  // The tab sizes are Smallints.
  for (const char* name : {"TabHeight", "TabWidth"}) {
    // Looks in the members of TCustomTabControl itself, the class whose row in kCommon lists both
    // names.
    TIdentObject* prop = Type("TCustomTabControl")->Members.Find(name, 0);
    // The ASSERTs guard the reads below them. A missing property ends the test at once, so after a
    // failure for TabHeight nothing is said about TabWidth.
    ASSERT_NE(prop, nullptr) << name;
    ASSERT_NE(prop->ValueType, nullptr) << name;
    // AnsiSameText ignores case, so "SmallInt" would pass as well. What matters is that the type
    // is not the wider Integer. The name found is added to the message because the comparison
    // itself yields just true or false.
    EXPECT_TRUE(AnsiSameText(prop->ValueType->Name, "Smallint")) << name << " " << prop->ValueType->Name;
  }
}

// The Russian twins of the controls' properties carry Russian type names
// where the declarations give them.
TEST_F(Registrations, TwinPropertiesTakeTheTypesOfTheirDeclarations) {
  // This test doesn't go through CheckMembers, so it checks the start of the machine itself.
  ASSERT_EQ(Machine->StartupError, "");
  // Each entry is "member:type". A property of type Integer has a twin of type Целое, as with
  // ItemIndex and ИндексЭлемента or Count and Количество. TStrings and TModalResult keep their
  // Latin names on the Russian side too, so Элементы is a TStrings and МодальныйРезультат a
  // TModalResult.
  const TClassMemberTypes types[] = {
      {"TCustomListBox", "ItemIndex:Integer ИндексЭлемента:Целое Count:Integer Количество:Целое Элементы:TStrings"},
      {"TCustomForm", "ModalResult:TModalResult МодальныйРезультат:TModalResult"},
  };
  ExpectMemberTypes(Compiler(), types);
}

// TCustomXGrid, TxColumnTitle and TxLabeledEdit have empty rows here and no place in kTotals, so
// this test is where a member added to one of them shows up.
TEST_F(Registrations, GridAndExtraControls) { CheckMembers(kGridAndExtra); }

// The IBX classes have no row in kTotals or kOrders, so their counts are held by this table alone.
// A row can be checked by hand: its three counts add up to its number of names. TIBBase has
// "2/3/0" and five names, the two Check methods and then Database, Transaction and Owner.
TEST_F(Registrations, IBX) { CheckMembers(kIBX); }

// As with IBX, no total backs these rows. TZAbstractConnection shows the check by hand on a longer
// one: "19/3/0" asks for 22 names, the last three of them, from InTransaction on, being the
// properties.
TEST_F(Registrations, Zeos) { CheckMembers(kZeos); }

// Checks the member table first, then two things the table can't express: that three engine names
// lead to the dataset layer's classes, and that a property is typed with such a name.
TEST_F(Registrations, Report) {
  CheckMembers(kReport);
  // The engine's dataset and field names stand for the dataset layer's
  // classes and have their members.
  const std::pair<const char*, const char*> aliases[] = {
      {"TfrTDataSet", "TDataSet"}, {"TfrTField", "TField"}, {"TfrTBlobField", "TBlobField"}};
  // The engine's name and the dataset layer's name are looked up separately and compared by host
  // class, so they may be two script types as long as both stand for one class of the host.
  for (const auto& [alias, base] : aliases) {
    TVpType* type = Type(alias);
    // Ends the test for a missing alias, since the checks below read through the pointer.
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->HostClass, Type(base)->HostClass) << alias;
    // One condition serves both kinds of alias: a dataset is recognised by FieldByName and a field
    // by AsString, and either one is enough. TfrTDataSet passes through the first lookup,
    // TfrTField and TfrTBlobField through the second.
    EXPECT_NE(type->FindMember("FieldByName", 0) != nullptr || type->FindMember("AsString", 0) != nullptr, false)
        << alias;
  }
  // DSet is one of the five properties in the TfrValue row of kReport. The table proves that it
  // exists, and here its type is looked at.
  TIdentObject* dset = Type("TfrValue")->Members.Find("DSet", 0);
  ASSERT_NE(dset, nullptr);
  // Compares type objects, not names or host classes: the property has to carry the very type
  // registered as TfrTDataSet.
  EXPECT_EQ(dset->ValueType, Type("TfrTDataSet"));
}

// Names follow the order of registration and are not sorted by kind, so the counts can't be read
// off their positions. TDOMCharacterData has "5/2/0", yet its list opens with the two properties
// Length and Data, and the five methods come after them.
TEST_F(Registrations, XML) { CheckMembers(kXML); }

// The same name can be of a different kind in another class. Count is among the 16 methods of
// TChartSeries, which has no plain property, but it is the one property of TCustomChartSource with
// its "4/1/0". Moving a member from one kind to the other therefore changes the counts and leaves
// the name list as it was.
TEST_F(Registrations, Chart) { CheckMembers(kChart); }

// Adds up the counts that the compiler reports and does not read the per-class tables, so a slip
// made in a table and in the registration alike can still show here. For the charts the methods
// are 16+2+0+8+4+8 = 38. A member moved from one listed class to another leaves the sum unchanged;
// the tests of the single tables catch that.
TEST_F(Registrations, EveryUnitsTotals) {
  for (const TUnitTotal& unit : kTotals) {
    // Starts at zero for each unit. The places stand for methods, properties and indexed
    // properties, in the order of the text.
    Integer sums[3] = {};
    for (const char* name : unit.Classes) {
      TVpType* type = Type(name);
      // A name without a type adds nothing, and the loop goes on, so the sum of the other classes
      // is still formed and compared.
      if (!type) continue;
      // MemberCounts gives text in the form the tables use, so it has to be split before it can be
      // added up.
      std::istringstream counts(MemberCounts(type));
      char slash = 0;
      // The zeros are needed: once an extraction fails, those after it leave their variables
      // untouched, and the class then adds zero instead of an undefined number.
      Integer m = 0, p = 0, i = 0;
      // The separators are read into a throwaway character. "10/3/4" for TCustomStringGrid gives m
      // = 10, p = 3 and i = 4.
      counts >> m >> slash >> p >> slash >> i;
      sums[0] += m;
      sums[1] += p;
      sums[2] += i;
    }
    // Puts the sums back into the form of the table. One comparison of texts shows the three
    // numbers side by side when any of them is off.
    EXPECT_EQ(std::to_string(sums[0]) + "/" + std::to_string(sums[1]) + "/" + std::to_string(sums[2]), unit.Counts)
        << unit.Unit;
  }
}

// Walks each row with a running position: every name that counts must be registered later than the
// one before it. Gaps are fine, so a type registered in between that the row doesn't name causes
// no failure.
TEST_F(Registrations, ClassesAndTypesInOrder) {
  for (const TOrder& order : kOrders) {
    SCOPED_TRACE(order.Unit);
    // The start of the unit's own registrations, against which the names below are measured.
    const Integer first = RegisteredIndex(Compiler(), Type(order.FirstType));
    // Lower than any list position, so the first name that counts passes whatever its place.
    Integer last = -1;
    for (const char* name : order.Names) {
      TVpType* type = Type(name);
      if (!type) continue;
      const Integer index = RegisteredIndex(Compiler(), type);
      // A class registered ahead of the unit's first type came from an earlier unit, and its place
      // says nothing about this one. The comparison is strict, so the first type itself is still
      // checked when it is among the names.
      if (index < first) continue;
      // Strictly greater, so a name repeated in a row fails as well.
      EXPECT_GT(index, last) << name;
      // Moves on even after a failure, which keeps one misplaced name from failing the rest. With
      // positions 10, 14, 12, 13 just the 12 is reported, because 13 is then compared with 12.
      last = index;
    }
  }
}

// Turns the compiler's list of handler registrations into a map from event type to adapter class
// and looks up each expected pair. The check goes one way: registrations that kEvents doesn't name
// are not reported.
TEST_F(Registrations, EventTypesHaveTheirAdapters) {
  std::map<std::string, std::string> pairs;
  for (Integer i = 0; i < Compiler()->HandlerRegs->Count(); ++i) {
    // The cast is unchecked and relies on HandlerRegs holding TVpEventHandlerReg entries.
    auto* reg = static_cast<TVpEventHandlerReg*>(Compiler()->HandlerRegs->Items(i));
    // Keyed by the event, because an adapter may serve several: TBeginPageEvent, TEndPageEvent and
    // TfrProgressEvent share TBeginEndPageEventHandler. emplace keeps the first entry, so for an
    // event registered twice the earlier adapter is the one compared.
    pairs.emplace(reg->EventType->Name, reg->HandlerClass->ClassName);
  }
  for (const auto& [event, adapter] : kEvents) {
    // For an event with no registration the index operator adds an empty text, so the comparison
    // fails and names the event instead of stopping the loop. The keys are compared with case, so
    // the spelling in kEvents must be the registered one.
    EXPECT_EQ(pairs[event], adapter) << event;
    // The event type is a script type.
    Type(event);
  }
}

}  // namespace
