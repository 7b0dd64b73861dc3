// Line icons of the interface, drawn at 14 px in the current text colour.
const common = {
  width: 14,
  height: 14,
  viewBox: '0 0 24 24',
  fill: 'none',
  stroke: 'currentColor',
  'stroke-width': 2,
  'stroke-linecap': 'round',
  'stroke-linejoin': 'round',
  'aria-hidden': 'true',
} as const;

export const BackIcon = () => (
  <svg {...common}>
    <path d="M15 5l-7 7 7 7" />
  </svg>
);

export const ForwardIcon = () => (
  <svg {...common}>
    <path d="M9 5l7 7-7 7" />
  </svg>
);

export const ReloadIcon = () => (
  <svg {...common}>
    <path d="M20 12a8 8 0 1 1-2.34-5.66" />
    <path d="M20 4v5h-5" />
  </svg>
);

export const StopIcon = () => (
  <svg {...common}>
    <path d="M6 6l12 12" />
    <path d="M18 6L6 18" />
  </svg>
);

export const HomeIcon = () => (
  <svg {...common}>
    <path d="M4 11l8-7 8 7" />
    <path d="M6 9.5V20h12V9.5" />
  </svg>
);

export const PlusIcon = () => (
  <svg {...common} width={12} height={12}>
    <path d="M12 5v14M5 12h14" />
  </svg>
);

export const CrossIcon = ({ size = 8 }: { size?: number }) => (
  <svg {...common} width={size} height={size} stroke-width={3}>
    <path d="M5 5l14 14M19 5L5 19" />
  </svg>
);

export const ChevronUpIcon = () => (
  <svg {...common}>
    <path d="M6 15l6-6 6 6" />
  </svg>
);

export const ChevronDownIcon = () => (
  <svg {...common}>
    <path d="M6 9l6 6 6-6" />
  </svg>
);

/** A tag: naming a realm. */
export const TagIcon = () => (
  <svg {...common}>
    <path d="M3 12V4h8l9 9-8 8z" />
    <circle cx="7.5" cy="8.5" r="1.5" />
  </svg>
);

/** An "i" in a circle: what the app knows of a realm. */
export const InfoIcon = () => (
  <svg {...common}>
    <circle cx="12" cy="12" r="9" />
    <path d="M12 11v6M12 7.5v.5" />
  </svg>
);
