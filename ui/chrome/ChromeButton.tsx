import type { ComponentChildren } from 'preact';

export function ChromeButton({
  label,
  disabled = false,
  onClick,
  children,
}: {
  label: string;
  disabled?: boolean;
  onClick: (event: MouseEvent) => void;
  children: ComponentChildren;
}) {
  return (
    <button
      type="button"
      data-no-drag
      class="titlebar-no-drag grid h-8 w-8 shrink-0 place-items-center rounded-full text-foreground/60 transition-colors enabled:hover:bg-surface-2 enabled:hover:text-foreground disabled:opacity-25"
      aria-label={label}
      title={label}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
