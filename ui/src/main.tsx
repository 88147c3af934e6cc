import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { AppLayout } from "./layout/AppLayout";

// Publish the build values for the Home page before anything renders.
globalThis.__BUILD_VERSION__ = __LARKMOOR_BUILD_VERSION__;
globalThis.__BUILD_GIT_HASH__ = __LARKMOOR_BUILD_GIT_HASH__;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BrowserRouter>
      <AppLayout />
    </BrowserRouter>
  </StrictMode>,
);
