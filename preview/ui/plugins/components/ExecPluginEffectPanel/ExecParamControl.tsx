// One control of an exec plug-in parameter: a slider with its number field, a menu of options (the
// value is the option's index), a check box, or a colour field ([r, g, b] shown as "#rrggbb").
import type { ExecParamValue, ExecPluginParam } from '../../../renderers/model/execPluginParams.ts';

const hex2 = (value: number) =>
  Math.min(255, Math.max(0, Math.round(value)))
    .toString(16)
    .padStart(2, '0');

/** [r, g, b] as "#rrggbb". */
export function colourText(value: unknown): string {
  const rgb = Array.isArray(value) ? value : [0, 0, 0];
  return `#${[0, 1, 2].map((index) => hex2(Number(rgb[index]) || 0)).join('')}`;
}

/** "#rrggbb" (either case, "#" optional) as [r, g, b]; anything else black. */
export function colourValue(text: string): readonly [number, number, number] {
  const match = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(text.trim());
  return match ? [parseInt(match[1], 16), parseInt(match[2], 16), parseInt(match[3], 16)] : [0, 0, 0];
}

/** The number field's text: whole numbers as they are, others to one decimal. */
export const sliderText = (value: number): string => (Number.isInteger(value) ? String(value) : value.toFixed(1));

export function ExecParamControl({
  param,
  value,
  onChange,
}: {
  readonly param: ExecPluginParam;
  readonly value: ExecParamValue | undefined;
  readonly onChange: (value: ExecParamValue) => void;
}) {
  const label = param.label ?? param.key;
  switch (param.type) {
    case 'slider': {
      const min = param.min ?? 0;
      const max = param.max ?? min;
      const step = max - min <= 60 ? 0.1 : 1;
      const number = typeof value === 'number' ? value : min;
      const hint = `雙擊恢復預設值 ${String(param.default)}`;
      return (
        <label className="exec-param exec-param-slider">
          <span className="exec-param-label">{label}</span>
          <input type="range" min={min} max={max} step={step} value={number} aria-label={`${label}滑桿`} onChange={(event) => onChange(Number(event.target.value))} />
          <input
            type="number"
            className="exec-param-number"
            min={min}
            max={max}
            step={step}
            value={sliderText(number)}
            title={hint}
            aria-label={`${label}（${hint}）`}
            onChange={(event) => {
              const next = Number(event.target.value);
              if (event.target.value !== '' && Number.isFinite(next)) onChange(next);
            }}
            onDoubleClick={() => typeof param.default === 'number' && onChange(param.default)}
          />
        </label>
      );
    }
    case 'popup':
      return (
        <label className="exec-param">
          <span className="exec-param-label">{label}</span>
          <select value={typeof value === 'number' ? value : 0} onChange={(event) => onChange(Number(event.target.value))}>
            {(param.options ?? []).map((option, index) => (
              <option key={option} value={index}>
                {option}
              </option>
            ))}
          </select>
        </label>
      );
    case 'checkbox':
      return (
        <label className="exec-param exec-param-check">
          <input type="checkbox" checked={value === true} onChange={(event) => onChange(event.target.checked)} />
          <span className="exec-param-label">{label}</span>
        </label>
      );
    case 'color':
      return (
        <label className="exec-param">
          <span className="exec-param-label">{label}</span>
          <input type="color" value={colourText(value)} onChange={(event) => onChange(colourValue(event.target.value))} />
        </label>
      );
    default:
      return null;
  }
}
