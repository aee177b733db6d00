// Checks a value against a plug-in parameter definition before it is stored or sent.

export type PluginParamDefinition =
  | { readonly type: 'slider'; readonly min: number; readonly max: number }
  | { readonly type: 'popup'; readonly options: readonly unknown[] }
  | { readonly type: 'checkbox' }
  | { readonly type: 'color' };

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** A slider takes a finite number in range; a popup an index of its options; a checkbox a boolean; a colour three channels 0..255. */
export function isValidParamValue(definition: PluginParamDefinition, value: unknown): boolean {
  switch (definition.type) {
    case 'slider':
      return finite(value) && value >= definition.min && value <= definition.max;
    case 'popup':
      return Number.isInteger(value) && (value as number) >= 0 && (value as number) < definition.options.length;
    case 'checkbox':
      return typeof value === 'boolean';
    case 'color':
      return Array.isArray(value) && value.length === 3 && value.every((channel) => finite(channel) && channel >= 0 && channel <= 255);
  }
}
