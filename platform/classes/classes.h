// Persistent objects, components, collections and the class registry of the
// platform's Classes unit.
//
// Ownership: a component frees the components it owns, latest first, when it
// is freed; a collection frees its items.  Teardown and notifications run in
// BeforeDestruction, while every object involved is still whole; a subclass
// that overrides BeforeDestruction does its own teardown first and calls the
// inherited one last (as a Pascal destructor calls "inherited" last).
//
// A C++ constructor runs its base classes first, so the insertion
// notifications a component or collection item triggers from its base
// constructor see it as a TComponent / TCollectionItem.  CreateComponent and
// TCollection::Add construct the object first and notify afterwards, with the
// object complete.
#pragma once

#include <string_view>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/rtl/objects.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/types.h"

class TFiler;

// The shift state of keyboard and mouse events.
VP_ENUM(TShiftStateEnum, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssMeta, ssSuper,
        ssHyper, ssAltGr, ssCaps, ssNum, ssScroll, ssTriple, ssQuad, ssExtra1, ssExtra2)
using TShiftState = TSet<TShiftStateEnum>;
VP_SET_TYPE(TShiftState, TShiftStateEnum)
// Horizontal and vertical alignment of text.
VP_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
VP_ENUM(TVerticalAlignment, taAlignTop, taAlignBottom, taVerticalCenter)
// How a component names its help topic: by HelpKeyword or by HelpContext.
VP_ENUM(THelpType, htKeyword, htContext)
using THelpContext = Integer;

class TPersistent : public TObject {
  VP_CLASS(TPersistent, TObject)
 public:
  TPersistent() = default;
  // Copies ASource into this object; raises EConvertError when neither side
  // knows how.
  virtual void Assign(TPersistent* ASource);
  // The object's name as a designer shows it: the class name, after the
  // owner's path when that is not empty.
  virtual AnsiString GetNamePath() const;

 protected:
  friend class TReader;
  virtual void AssignTo(TPersistent* ADest);
  // Declares the values stored for the object beside its published
  // properties ("fake" properties read and written by callbacks, see TFiler
  // in platform/objtext.h).  A descendant calls the inherited one first.
  virtual void DefineProperties(TFiler* AFiler) {}
  virtual TPersistent* GetOwner() const { return nullptr; }
  [[noreturn]] void AssignError(const TPersistent* ASource) const;
};

VP_ENUM(TOperation, opInsert, opRemove)
enum TComponentStateItem {
  csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups,
  csFreeNotification, csInline, csDesignInstance
};
// The platform declares the element type anonymously: its name is empty.
VP_ENUM_TYPE_NAMED(TComponentStateItem, "", csLoading, csReading, csWriting, csDestroying,
                   csDesigning, csAncestor, csUpdating, csFixups, csFreeNotification, csInline,
                   csDesignInstance)
using TComponentState = TSet<TComponentStateItem>;
VP_SET_TYPE(TComponentState, TComponentStateItem)

class TComponent : public TPersistent {
  VP_CLASS(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  static void Publish(TPublisher& P);

  TComponent* Owner() const { return FOwner; }
  Integer ComponentCount() const { return static_cast<Integer>(FComponents.size()); }
  // Raises EListError for an index out of range.
  TComponent* Components(Integer AIndex) const;
  // Position in the owner's list; -1 without an owner.
  Integer ComponentIndex() const;
  void SetComponentIndex(Integer AValue);

  const AnsiString& Name() const { return FName; }
  // Checks the name (an identifier, or empty) and that no other component of
  // the owner has it, ignoring case; raises EComponentError.
  virtual void SetName(const AnsiString& ANewName);
  PtrInt Tag() const { return FTag; }
  void SetTag(PtrInt AValue) { FTag = AValue; }
  // csDestroying is set from the start of Free.
  TComponentState ComponentState() const;

  // Takes ownership (from the previous owner, if any) and notifies opInsert.
  void InsertComponent(TComponent* AComponent);
  // Notifies opRemove and gives up ownership; ignores a component owned by
  // another component.
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();
  // Owned component by name, ignoring case (Unicode); nil when none.
  TComponent* FindComponent(std::string_view AName) const;
  // Both components get Notification(other, opRemove) when the other is
  // freed, until RemoveFreeNotification.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  AnsiString GetNamePath() const override;
  // Loading and Loaded bracket reading the component from a stream.
  virtual void Loading();
  virtual void Loaded();
  void SetDesigning(bool AValue, bool ASetChildren = true);
  virtual void Updating();
  virtual void Updated();
  // Where a designer shows a component without a place of its own: Left in
  // the low word, Top in the high word (stored as "left" and "top").
  LongInt DesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(LongInt AValue) { FDesignInfo = AValue; }

  void BeforeDestruction() override;

 protected:
  friend class TReader;
  void DefineProperties(TFiler* AFiler) override;
  // Reading a stored component text: the component whose block holds this
  // one (a control makes it its parent); the parent and owner given to the
  // components nested in this one's block (GetChildOwner: nil keeps the
  // current owner).
  virtual void SetParentComponent(TComponent* AParent) {}
  virtual TComponent* GetChildParent() { return this; }
  virtual TComponent* GetChildOwner() { return nullptr; }
  // Called on every component the owner owns (latest first) and on those
  // registered with FreeNotification.  The default drops the free
  // notification link with a component being removed, then passes the call
  // on to the components this one owns (a component's arrival only to those
  // that want to hear of it: WantsInsertNotification).
  virtual void Notification(TComponent* AComponent, TOperation AOperation);
  // Whether the component is told of the arrival of each component its
  // owner gets later (Notification with opInsert); most components have
  // nothing to do then and are not told.
  virtual bool WantsInsertNotification() const { return false; }
  virtual void ValidateRename(TComponent* AComponent, const AnsiString& ACurName,
                              const AnsiString& ANewName);
  // Sets the name without any check.
  void ChangeName(const AnsiString& ANewName);
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  friend TComponent* CreateComponent(TClass, TComponent*);
  void Insert(TComponent* AComponent, bool ANotify);
  // Marks this component and those it owns (csDestroying).
  void MarkDestroying();
  void Unlink();
  // The owned components by their names' lower-case forms, once there are
  // many (reading a form of thousands of components looks each name up):
  // kept up to date as components come, go and are renamed.
  void IndexName(TComponent* AComponent);
  void UnindexName(TComponent* AComponent);
  // Takes an owned component off the lists of arrival listeners.
  void ForgetListener(TComponent* AComponent);
  // The owned components told of arrivals, and those not asked yet.
  std::vector<TComponent*> FInsertListeners;
  std::vector<TComponent*> FUnasked;
  std::unique_ptr<std::unordered_map<AnsiString, TComponent*>> FNameIndex;

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  AnsiString FName;
  PtrInt FTag = 0;
  LongInt FDesignInfo = 0;
  TComponentState FComponentState;
};

// Creates a component of class AClass owned by AOwner, notifying the owner
// once the object is complete.  Raises EComponentError for a class that
// cannot be created so.
TComponent* CreateComponent(TClass AClass, TComponent* AOwner);

class TCollection;

class TCollectionItem : public TPersistent {
  VP_CLASS(TCollectionItem, TPersistent)
 public:
  explicit TCollectionItem(TCollection* ACollection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item to another collection (nil: none), with a new ID.
  void SetCollection(TCollection* AValue);
  Integer ID() const { return FID; }
  // Position in the collection; -1 without one.
  Integer Index() const;
  virtual void SetIndex(Integer AValue);
  AnsiString DisplayName() const { return GetDisplayName(); }
  virtual void SetDisplayName(const AnsiString& AValue);
  AnsiString GetNamePath() const override;

  void BeforeDestruction() override;

 protected:
  virtual AnsiString GetDisplayName() const;
  // Tells the collection that this item (or every item) changed.
  void Changed(bool AAllItems);
  TPersistent* GetOwner() const override;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  Integer FID = 0;
};

VP_ENUM(TCollectionNotification, cnAdded, cnExtracting, cnDeleting)

class TCollection : public TPersistent {
  VP_CLASS(TCollection, TPersistent)
 public:
  // AItemClass: TCollectionItem or a descendant (EInvalidCast otherwise).
  explicit TCollection(TClass AItemClass);
  ~TCollection() override;

  TClass ItemClass() const { return FItemClass; }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Raises EListError for an index out of range.
  TCollectionItem* Items(Integer AIndex) const;
  // Assigns AValue to the item at AIndex.
  void SetItems(Integer AIndex, TCollectionItem* AValue);
  TCollectionItem* Add();
  // Adds an item, then moves it to AIndex (an index out of range raises
  // EListError and leaves the item last).
  TCollectionItem* Insert(Integer AIndex);
  // Notifies cnDeleting, then frees the item.
  void Delete(Integer AIndex);
  void Clear();
  TCollectionItem* FindItemID(Integer AID) const;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }
  TPersistent* Owner() const { return GetOwner(); }
  // "Owner.Property" when the owner publishes the collection, else the class
  // name.
  AnsiString GetNamePath() const override;
  void Assign(TPersistent* ASource) override;

  void BeforeDestruction() override;

 protected:
  // Update(nil) unless inside BeginUpdate/EndUpdate.
  void Changed();
  // The item that changed, or nil when all may have.
  virtual void Update(TCollectionItem* AItem) {}
  virtual void Notify(TCollectionItem* AItem, TCollectionNotification AAction) {}
  virtual void SetItemName(TCollectionItem* AItem) {}

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* AItem);
  void RemoveItem(TCollectionItem* AItem);
  void Added(TCollectionItem* AItem);

  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  Integer FUpdateCount = 0;
  Integer FNextID = 0;
  // Set by Add while the new item is constructed: its notifications wait
  // until it is complete.
  bool FAdding = false;
};

// A collection whose owner is given at creation (the component publishing it).
class TOwnedCollection : public TCollection {
  VP_CLASS(TOwnedCollection, TCollection)
 public:
  TOwnedCollection(TPersistent* AOwner, TClass AItemClass)
      : TCollection(AItemClass), FOwner(AOwner) {}

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

// A component that holds the non-visual components of a program (tables,
// queries, timers) in one place; scripts make them from stored text.
// Every data module alive is listed, in creation order (the screen object
// shows the list).
class TDataModule : public TComponent {
  VP_CLASS(TDataModule, TComponent)
 public:
  explicit TDataModule(TComponent* AOwner);
  static void Publish(TPublisher& P);
  // Runs OnDestroy (an exception goes to the application-wide handler),
  // while the script's data of the module is still there.
  void DoDestroyHandlers() override;
  void BeforeDestruction() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  // Where a designer shows the module; kept as the stored text gives them.
  Integer Height = 150;
  Integer Width = 150;
  Integer HorizontalOffset = 0;
  Integer VerticalOffset = 0;
  Integer PPI = 96;
  bool OldCreateOrder = false;
};

// The data modules alive, oldest first.
const std::vector<TDataModule*>& DataModules();

// --- Class registry ----------------------------------------------------------
// Registered classes are found by name, ignoring case.  Registering a class
// registers its ancestors down to TPersistent too.  Registrations are counted:
// a class registered twice needs two UnRegisterClass calls to go; a different
// class with a name already registered is ignored.

void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> AClasses);
void UnRegisterClass(TClass AClass);
void UnRegisterClasses(std::initializer_list<TClass> AClasses);
// nil when no class of that name is registered.
TClass GetClass(std::string_view AClassName);
// Raises EClassNotFound when no class of that name is registered.
TClass FindClass(std::string_view AClassName);
