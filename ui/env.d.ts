/// <reference types="vite/client" />

/** Base URL of the public registry site, without a trailing "/". Set at build time. */
declare const __NOLT_REGISTRY_BASE__: string;
