// The control of one transition plug-in parameter in the settings menu: four arrow buttons for a
// direction, a colour well, a checkbox, a drop-down of the options, or a slider for a number.
import type { TransitionParamValue } from '../../../../project/ui/model/clipParts.ts';
import type { TransitionParam } from '../../../../preview/ui/plugins/transitionCatalogue.ts';

const DIRECTIONS: readonly (readonly [string, string])[] = [
  ['left', '←'],
  ['right', '→'],
  ['up', '↑'],
  ['down', '↓'],
];

/** The stored value of the parameter, else its default. */
export function paramValue(param: TransitionParam, params: { readonly [name: string]: unknown } | undefined): unknown {
  return params?.[param.key] ?? param.default;
}

/** A slider's range: min (0), max (1) and step ((max − min) / 100) when the manifest gives none. */
export function sliderRange(param: TransitionParam): { readonly min: number; readonly max: number; readonly step: number } {
  const min = param.min ?? 0;
  const max = param.max ?? 1;
  return { min, max, step: param.step ?? (max - min) / 100 };
}

const optionOf = (option: NonNullable<TransitionParam['options']>[number]) =>
  typeof option === 'string' ? { value: option, label: option } : { value: option.value, label: option.label ?? option.value };

export function TransitionParamControl({
  param,
  value,
  onChange,
}: {
  readonly param: TransitionParam;
  readonly value: unknown;
  readonly onChange: (value: TransitionParamValue) => void;
}) {
  const label = param.label ?? param.key;
  if (param.type === 'direction') {
    return (
      <div className="transition-menu-row" role="group" aria-label={label}>
        <span className="transition-menu-label">{label}</span>
        {DIRECTIONS.map(([direction, arrow]) => (
          <button key={direction} type="button" aria-pressed={value === direction} className={value === direction ? 'is-active' : ''} onClick={() => onChange(direction)}>
            {arrow}
          </button>
        ))}
      </div>
    );
  }
  if (param.type === 'color') {
    return (
      <label className="transition-menu-row">
        <span className="transition-menu-label">{label}</span>
        <input type="color" value={typeof value === 'string' ? value : '#000000'} onChange={(event) => onChange(event.target.value)} />
      </label>
    );
  }
  if (param.type === 'bool') {
    return (
      <label className="transition-menu-row">
        <input type="checkbox" checked={value === true} onChange={(event) => onChange(event.target.checked)} />
        {label}
      </label>
    );
  }
  if (param.type === 'select') {
    const options = (param.options ?? []).map(optionOf);
    return (
      <label className="transition-menu-row">
        <span className="transition-menu-label">{label}</span>
        <select value={typeof value === 'string' ? value : ''} onChange={(event) => onChange(event.target.value)}>
          {options.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
      </label>
    );
  }
  const { min, max, step } = sliderRange(param);
  const shown = typeof value === 'number' && Number.isFinite(value) ? value : min;
  return (
    <label className="transition-menu-row">
      <span className="transition-menu-label">{label}</span>
      <input type="range" min={min} max={max} step={step} value={shown} onChange={(event) => onChange(Number(event.target.value))} />
      <span className="transition-menu-value">{Math.round(shown * 1000) / 1000}</span>
    </label>
  );
}
