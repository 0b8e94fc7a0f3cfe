#include "Source/Linux/Alone/LinuxMain.h"

#include "runtime/VorEnvironment.h"
#include "runtime/VorEnvironmentSeams.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOBlock.h"

namespace {

bool gStarted = false;

void InstallBlockQueueSeams() {
  VorEnvironmentSeams& seams = VorGetEnvironmentSeams();
  seams.createBlockQueue = &VorCreateIOBlockQueue;
  seams.destroyBlockQueue = &VorDestroyIOBlockQueue;
  seams.allocateBlocks = &VorAllocateIOBlocks;
  seams.deallocateBlocks = &VorDeallocateIOBlocks;
}

// The one static object with work to do: its life is the library's.
struct CVorLinuxMain {
  CVorLinuxMain() { VorLinuxMainStaticInit(); }
  ~CVorLinuxMain() { VorLinuxMainStaticExit(); }
};

CVorLinuxMain gVorLinuxMain;

}  // namespace

void VorLinuxMainStaticInit() {
  if (gStarted) return;
  gStarted = true;
  // 1. (the no-op member joins here)
  // 2. The shared block queue.
  InstallBlockQueueSeams();
  VorGetEnvironmentSeams().createBlockQueue(CVorEnvironment::kDefaultIOBlockCount);
  // 3. The default environment.
  if (CVorEnvironment::FEnvironment == nullptr) CVorEnvironment::MakeDefault();
  // 4. The low-memory handler.
  VorRecyclableStaticInit();
  // 5. (the library's metaclasses join here)
}

void VorLinuxMainStaticExit() {
  if (!gStarted) return;
  gStarted = false;
  // 5. (the library's metaclasses leave here)
  // 4.
  VorRecyclableStaticExit();
  // 3. Only the engine's own environment; its destruction does the clean-up.
  CVorEnvironment* environment = CVorEnvironment::FEnvironment;
  if (environment != nullptr && environment->isMadeByEngine()) delete environment;
  // 2.
  VorEnvironmentSeams& seams = VorGetEnvironmentSeams();
  if (seams.destroyBlockQueue != nullptr) seams.destroyBlockQueue();
  // 1. (the no-op member leaves here)
}

bool VorLinuxMainIsStarted() { return gStarted; }
