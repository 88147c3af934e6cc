import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

globalThis.__BUILD_VERSION__ = __LARKMOOR_BUILD_VERSION__;
globalThis.__BUILD_GIT_HASH__ = __LARKMOOR_BUILD_GIT_HASH__;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <main className="grow">Larkmoor</main>
  </StrictMode>,
);
