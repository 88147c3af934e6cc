// Build values substituted by the bundler (see vite.config.ts).
declare const __LARKMOOR_BUILD_VERSION__: string;
declare const __LARKMOOR_BUILD_GIT_HASH__: string;

// Build values published on the page's global object for the Home page.
declare var __BUILD_VERSION__: string | undefined;
declare var __BUILD_GIT_HASH__: string | undefined;
