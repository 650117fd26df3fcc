#pragma once
// Data sets: the record cursor reports read from (first, next, end test, record number, a
// record range), field access by name, the event-driven user data set, the bases of database
// data sets and connections, a report's list of used data sets and the process-wide list
// through which data sets are found by their user names.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/collection.h"
#include "classlib/strings.h"
#include "classlib/variant.h"
#include "report/component.h"

// The most records a report file may declare: a data set's RangeEndCount, a data band's RowCount.
// No report of the program comes near (it declares none); beyond it a template of a few bytes would
// ask for billions of records, each a pass of the engine even where it prints nothing. The
// engine's guard against passes that stand still allows as many as a data set declares.
constexpr int32_t MaxRecordCount = 1000000;

enum TrptRangeBegin { rbFirst, rbCurrent };
enum TrptRangeEnd { reLast, reCurrent, reCount };
enum TrptFieldType { fftNumeric, fftString, fftBoolean };

class TrptDataSet;
using TrptCheckEOFEvent = std::function<void(TObject* Sender, bool& Eof)>;
using TrptGetValueEvent = std::function<void(const std::string& VarName, Variant& Value)>;
using TrptNewGetValueEvent = std::function<void(TObject* Sender, const std::string& VarName, Variant& Value)>;

class TrptDataSet : public TrptDialogComponent {
public:
  explicit TrptDataSet(TComponent* AOwner);
  ~TrptDataSet() override;

  virtual std::string DisplayText(const std::string& Field) { return ""; }
  virtual int DisplayWidth(const std::string& Field) { return 10; }
  virtual TrptFieldType FieldType(const std::string& Field) { return fftNumeric; }
  virtual Variant Value(const std::string& Field) { return Variant::MakeNull(); }
  // Refuses a blank name with "prInvProp"; stores the value untrimmed.
  virtual void SetUserName(const std::string& Value);
  virtual void Initialize() {}
  virtual void Finish() {}
  virtual void Open();
  virtual void Close();
  virtual void First();
  virtual void Next();
  virtual void Prior();
  virtual bool Eof();
  virtual int FieldsCount() { return 0; }
  virtual bool IsBlobField(const std::string& Field) { return false; }
  virtual int RecordCount();
  // Copies a blob field into a stream or a string list.
  virtual void AssignBlobTo(const std::string& Field, TObject* Target) {}
  virtual void GetFieldList(TStrings* List) { List->Clear(); }

  bool HasField(const std::string& Field);
  // After the rename an empty UserName takes the new name.
  void SetName(const std::string& NewName) override;

  const std::string& UserName() const { return FUserName; }

  bool Enabled = true;
  TrptRangeBegin RangeBegin = rbFirst;
  TrptRangeEnd RangeEnd = reLast;
  int32_t RangeEndCount = 0;
  int32_t DeclaredCount() const { return RangeEndCount; }
  // More than MaxRecordCount raises EPropertyConvertError and leaves the count as it was.
  void SetRangeEndCount(int32_t Value);
  TrptCheckEOFEvent OnCheckEOF;
  TNotifyEvent OnFirst, OnNext, OnPrior, OnOpen, OnClose;
  bool CloseDataSource = false;
  bool OpenDataSource = true;
  TrptReport* ReportOfRun = nullptr;  // the report that initialized it last
  int32_t RecNo = 0;

private:
  std::string FUserName;
  bool FEndReached = false;
};

class TrptUserDataSet : public TrptDataSet {
public:
  explicit TrptUserDataSet(TComponent* AOwner);
  void GetFieldList(TStrings* List) override { List->Assign(FFields.get()); }
  int FieldsCount() override { return FFields->Count(); }
  Variant Value(const std::string& Field) override;
  std::string DisplayText(const std::string& Field) override;

  TStrings* Fields() const { return FFields.get(); }
  void SetFields(TStrings* Value) { FFields->Assign(Value); }
  TrptGetValueEvent OnGetValue;
  TrptNewGetValueEvent OnNewGetValue;

private:
  std::unique_ptr<TStringList> FFields;
};

// Base of database-backed data sets; the database-specific operations are not part of this system.
class TrptCustomDBDataSet : public TrptDataSet {
public:
  explicit TrptCustomDBDataSet(TComponent* AOwner);
  int FieldsCount() override;
  TStrings* FieldAliases() const { return FFieldAliases.get(); }
  void SetFieldAliases(TStrings* Value) { FFieldAliases->Assign(Value); }

protected:
  std::unique_ptr<TStringList> FFieldNames;  // sorted, no duplicates

private:
  std::unique_ptr<TStringList> FFieldAliases;
};

// Base of database connections; nothing in this system derives from it.
class TrptCustomDatabase : public TrptDialogComponent {
public:
  using TrptDialogComponent::TrptDialogComponent;
  virtual bool Connected() { return false; }
  virtual void SetConnected(bool) {}
  virtual std::string DatabaseName() { return ""; }
  virtual void SetDatabaseName(const std::string&) {}
  virtual std::string Params() { return ""; }
  virtual void SetParams(const std::string&) {}
  virtual int DataSetCount() { return 0; }
  virtual void StartTransaction() {}
  virtual void Commit() {}
  virtual void Rollback() {}
  virtual bool InTransaction() { return false; }
};

class TrptDataSetItem : public TCollectionItem {
public:
  explicit TrptDataSetItem(TCollection* ACollection) : TCollectionItem(ACollection) {}
  void Assign(TPersistent* Source) override;
  TrptDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TrptDataSet* Value);
  std::string DataSetName() const { return FDataSet ? FDataSet->UserName() : FDataSetName; }
  // A non-empty name is resolved through the owning report; an empty one clears the data set.
  void SetDataSetName(const std::string& Value);

private:
  TrptDataSet* FDataSet = nullptr;
  std::string FDataSetName;
};

class TrptReportDataSets : public TCollection {
public:
  explicit TrptReportDataSets(TrptReport* AReport);
  TrptDataSetItem* Add() { return static_cast<TrptDataSetItem*>(TCollection::Add()); }
  TrptDataSetItem* Items(int Index) const { return static_cast<TrptDataSetItem*>(TCollection::Items(Index)); }
  // Binds every data set to the report and initializes it (start of a run); Finish ends the run.
  void Initialize();
  void Finish();
  TrptDataSetItem* FindByDataSet(TrptDataSet* DataSet) const;
  TrptDataSetItem* FindByName(const std::string& UserName) const;

  TrptReport* Report;
};

// Every data set of the process, in creation order; locked for each add, remove and search.
// A data set leaves the list through its place in the index, so freeing thousands costs in
// proportion to their number.
class TrptGlobalDataSetList {
public:
  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }
  void Add(TrptDataSet* D);
  void Remove(TrptDataSet* D);
  // The walk runs under the lock.
  template <class F>
  TrptDataSet* FindIf(F Pred) {
    std::lock_guard<std::recursive_mutex> Guard(FLock);
    for (TrptDataSet* D : FItems)
      if (Pred(D)) return D;
    return nullptr;
  }
  int Count();

private:
  std::recursive_mutex FLock;
  std::list<TrptDataSet*> FItems;
  std::unordered_map<TrptDataSet*, std::list<TrptDataSet*>::iterator> FPlaces;
};

TrptGlobalDataSetList& GlobalDataSets();

// The data set named UserName (ignoring case) among those not owned by another report;
// null for an empty name, Current when Report is null or nothing matches.
TrptDataSet* FindGlobalDataSet(TrptDataSet* Current, const std::string& UserName, TrptReport* Report);

void RegisterDataSetClasses();
