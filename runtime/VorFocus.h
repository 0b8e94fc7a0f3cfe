// VorFocus.h: a scoped guard that puts one value back when its scope ends.
//
// A focus points at a variable and remembers the value to write back into it.
// When the focus ends (also when an exception passes) it writes that value
// back. It can be pointed at another variable in mid-scope (setFocus), which
// is how a laborer hands a chore out busy and still guarantees that the busy
// flag is cleared again whatever happens to the work.
//
// The caller guarantees that the variable outlives the focus, or that the
// focus is pointed elsewhere before the variable goes away.
#ifndef VOR_RUNTIME_VORFOCUS_H
#define VOR_RUNTIME_VORFOCUS_H

template <class T>
class TVorFocus {
 public:
  // Points at `target` and will write `restore` back into it; `target` itself
  // is left as it is.
  TVorFocus(T* target, T restore) : fTarget(target), fRestore(restore) {}
  ~TVorFocus() { restore(); }

  TVorFocus(const TVorFocus&) = delete;
  TVorFocus& operator=(const TVorFocus&) = delete;

  // From now on the focus watches `target` and will put `restore` into it.
  // The variable watched before is left as it is.
  void setFocus(T* target, T restore) {
    fTarget = target;
    fRestore = restore;
  }

  // Writes the remembered value back now (and again when the focus ends).
  void restore() {
    if (fTarget != nullptr) *fTarget = fRestore;
  }

  T* getTarget() const { return fTarget; }
  const T& getRestoreValue() const { return fRestore; }

 private:
  T* fTarget;
  T fRestore;
};

#endif  // VOR_RUNTIME_VORFOCUS_H
