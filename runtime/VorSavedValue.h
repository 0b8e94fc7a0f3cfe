// VorSavedValue.h: TVorSavedValue<T>, a process-wide value set for the
// length of a scope.
//
// Walks and conversions set process-wide context (the class of the entries
// being visited, the sort order of the index in use) for the work they call
// and must give the caller back what it had, also when an exception
// passes. The saver copies the value when it is made and writes the copy
// back when the scope ends. What a caller must guarantee: the variable
// outlives the saver.
#ifndef VOR_RUNTIME_VORSAVEDVALUE_H
#define VOR_RUNTIME_VORSAVEDVALUE_H

template <class T>
class TVorSavedValue {
 public:
  explicit TVorSavedValue(T& variable) : fVariable(variable), fSaved(variable) {}
  // Saves the variable, then gives it `value`.
  TVorSavedValue(T& variable, const T& value) : fVariable(variable), fSaved(variable) {
    fVariable = value;
  }
  ~TVorSavedValue() { fVariable = fSaved; }
  TVorSavedValue(const TVorSavedValue&) = delete;
  TVorSavedValue& operator=(const TVorSavedValue&) = delete;

 private:
  T& fVariable;
  T fSaved;
};

#endif  // VOR_RUNTIME_VORSAVEDVALUE_H
