// The module list and the module tree of the project document.
#include "host/VelmoMachineMain.h"

#include "platform/rtl/rtlconsts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/unicode.h"

VP_IMPLEMENT_CLASS(TNodeObject)
VP_IMPLEMENT_CLASS(TModuleList)

namespace {

// Module lists are runs of elements only: any other node is a wrong cast.
TDOMElement* AsElement(TDOMNode* ANode) {
  if (ANode->NodeType() != ELEMENT_NODE) RaiseNew<EInvalidCast>(RtlMsg::SInvalidCast);
  return static_cast<TDOMElement*>(ANode);
}

}  // namespace

TModuleList::TModuleList() { SetOwnsObjects(true); }

TNodeObject* TModuleList::Nodes(Integer AIndex) const { return static_cast<TNodeObject*>(Objects(AIndex)); }

void TModuleList::AddModule(const AnsiString& AName, TNodeObject* ANode) { AddObject(AName, ANode); }

TNodeObject* TModuleList::FindModuleForSource(const AnsiString& AUnitName) const {
  const AnsiString key = Utf8LowerCase(AUnitName);
  for (Integer i = 0; i < Count(); ++i)
    if (Utf8LowerCase(Strings(i)) == key) return Nodes(i);
  return nullptr;
}

TNodeObject* TModuleList::FindModuleByName(const AnsiString& AName) const {
  for (Integer i = 0; i < Count(); ++i)
    if (CompareText(Strings(i), AName) == 0) return Nodes(i);
  return nullptr;
}

TNodeObject* TModuleList::FindModuleByClassName(const AnsiString& AClassName) const {
  if (AClassName.empty()) return nullptr;
  for (Integer i = 0; i < Count(); ++i)
    if (CompareText(Nodes(i)->ClassName, AClassName) == 0) return Nodes(i);
  return nullptr;
}

void TModuleList::LoadModuleTree(TDOMNode* AFirst, bool AIsMain, AnsiString& AMainSource) {
  // An element without "Object" keeps the class name of the nearest earlier
  // element of the same run that had one.
  AnsiString className;
  for (TDOMNode* node = AFirst; node; node = node->NextSibling()) {
    TDOMElement* element = AsElement(node);
    AnsiString code;
    if (TDOMNode* codeNode = element->FindNode("Code")) {
      code = codeNode->TextContent();
      if (AIsMain) AMainSource = code;
    }
    AnsiString objectText;
    if (TDOMNode* objectNode = element->FindNode("Object")) {
      className = AsElement(objectNode)->GetAttribute("ClassName");
      objectText = objectNode->TextContent();
    }
    if (!objectText.empty() || !code.empty()) {
      auto* module = new TNodeObject();
      module->Used = AIsMain;
      module->ClassName = className;
      module->Code = code;
      module->ObjectText = objectText;
      AddModule(element->TagName(), module);
    }
    AIsMain = false;
    if (TDOMNode* child = element->FindNode("Child"))
      if (TDOMNode* first = child->FirstChild(); first && !first->NodeName().empty())
        LoadModuleTree(first, false, AMainSource);
  }
}
