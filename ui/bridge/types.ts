// Records that cross the command bridge. Keys and their order mirror the
// JSON the backend writes, so a value can be passed straight through.

export type UrlScheme = 'vorn' | 'http' | 'https';

export interface VornUrl {
  scheme: UrlScheme;
  label: string;
  host: string;
  path: string;
  query: string | null;
  fragment: string | null;
  display: string;
}

/** How a term request was typed: with an arrow, after "term:", as words ("term query"), or the term alone. */
export type TermForm = 'arrow' | 'colon' | 'speech' | 'bare';

export interface ParsedTerm {
  raw: string;
  term: string;
  query: string;
  form: TermForm;
  stripped: string[];
}

export type TermHandler = 'nolt' | 'shop' | 'prompt' | 'navigate';

/** "builtin" and "nolt" come from the backend; "local" only from the browser-only term map. */
export type TermSource = 'builtin' | 'nolt' | 'local' | (string & {});

export interface TermRecord {
  term: string;
  handler: TermHandler;
  description: string | null;
  source: TermSource;
  origin?: string | null;
}

export type BuiltinPage = 'home' | 'site' | 'registry' | 'status' | 'help' | 'settings' | 'error';

export interface BuiltinHit {
  kind: 'builtin';
  page: BuiltinPage;
  label: string;
}

export interface LocalHit {
  kind: 'local';
  label: string;
  origin: string;
}

export interface NoltHit {
  kind: 'nolt';
  label: string;
  computeId: string;
  name: string;
  nodeId: string;
  image: string;
  visibility: string;
  status: string;
  freeSlots: number;
  replicas: number;
  class: string;
  backend: string;
}

export interface TermHit {
  kind: 'term';
  label: string;
  query: string;
  handler: TermHandler;
  source: string;
  description: string | null;
  needsPrompt: boolean;
}

export interface TermUnregisteredHit {
  kind: 'term_unregistered';
  label: string;
  query: string;
  message: string;
}

export interface GatewayHit {
  kind: 'gateway';
  label: string;
  url: string;
}

export interface LegacyHit {
  kind: 'legacy';
  url: string;
}

export interface NotFoundHit {
  kind: 'not_found';
  label: string;
  message: string;
}

export interface ErrorHit {
  kind: 'error';
  message: string;
}

export type ResolveHit = BuiltinHit | LocalHit | NoltHit | TermHit | TermUnregisteredHit | GatewayHit | LegacyHit | NotFoundHit | ErrorHit;

export interface NavigateResult {
  input: string;
  url: VornUrl | null;
  hit: ResolveHit;
  error: string | null;
}

export interface RegistryNode {
  id: string;
  label: string;
  class: string;
  region: string;
  status: string;
  role?: string | null;
  lat?: number | null;
  lng?: number | null;
}

export interface PublicCompute {
  id: string;
  name: string;
  nodeId: string;
  label?: string;
  image: string;
  visibility: string;
  class: string;
  backend?: string;
  replicas?: number;
  freeSlots?: number;
  status: string;
  lastSeen?: string | null;
}

/** Counters are passed through as the registry writes them. */
export type JsonObject = { [key: string]: unknown };

export interface RegistrySnapshot {
  registry?: string | null;
  phase?: string | null;
  updatedAt?: string | null;
  peers?: RegistryNode[];
  nodes?: RegistryNode[];
  stats?: JsonObject | null;
  computes?: PublicCompute[];
  computeStats?: JsonObject | null;
  computeAvailableMs?: number | null;
}

export interface ComputesResponse {
  registry?: string | null;
  computes?: PublicCompute[];
  stats?: JsonObject | null;
  availableMs?: number | null;
}

export interface RealmMarks {
  realm: string;
  key: boolean;
  verified: boolean;
}

export interface BrowserStatus {
  version: string;
  product: string;
  defaultScheme: string;
  registryUrl: string;
  namesPath: string;
  nameCount: number;
  gateway: string | null;
  termsPath: string;
  termCount: number;
}

/** The answer of `get_settings` and `set_gateway`. */
export interface SettingsReport {
  /** The saved Gateway setting; "" when none is saved. */
  gateway: string;
  /** VORN_GATEWAY_URL when it is set: it then wins over the setting. */
  environmentGateway: string | null;
  /** Whether the tabs come back at start-up (true unless saved off). */
  restoreTabs: boolean;
  settingsPath: string;
  /** Why the settings file is being ignored, if it is. */
  problem: string | null;
  /** How many realm content tabs keep their page alive. */
  liveRealmTabs: number;
}

/** The answer of a settings change: the settings after it, or the error text. */
export type SettingsAnswer = { ok: true; settings: SettingsReport } | { ok: false; error: string };

export interface LightWalletInfo {
  platform: string;
  storageKind: 'icloud' | 'local' | (string & {});
  storageLabel: string;
  directory: string;
  filePath: string;
  exists: boolean;
  icloud: boolean;
}

export interface DeepLinkEvent {
  urls: string[];
}

/** One entry of the local name map, as the interface reads it. */
export interface NameEntry {
  label: string;
  origin: string;
}

/** The answer of a name change: the whole map after it, or the error text. */
export type NamesAnswer = { ok: true; names: NameEntry[] } | { ok: false; error: string };
