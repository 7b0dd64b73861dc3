/** The public registry site used by every fallback request; fixed per build. */
export const REGISTRY_BASE: string = typeof __NOLT_REGISTRY_BASE__ === 'string' ? __NOLT_REGISTRY_BASE__ : 'https://registry.vorn.network';
