// Element descriptions: the layers of a styled text built as plain data (tag, attributes, CSS
// properties, children) so the same description can be checked in tests, turned into markup for a
// page or a text card, and mounted by a thin component.

export type CssProperties = { readonly [property: string]: string | number | undefined };

export interface PaintElement {
  readonly tag: string;
  /** The layer's key in its stack (not drawn): "fill", "stroke:<id>", "surface-bevel"… */
  readonly key?: string;
  readonly attrs?: { readonly [name: string]: string | number | undefined };
  readonly style?: CssProperties;
  readonly children?: readonly PaintChild[];
}

export type PaintChild = PaintElement | string;

export function el(tag: string, attrs: PaintElement['attrs'] = {}, children: readonly PaintChild[] = [], style?: CssProperties): PaintElement {
  return style ? { tag, attrs, style, children } : { tag, attrs, children };
}

/** The same element carrying a stack key. */
export function keyed(key: string, element: PaintElement): PaintElement {
  return { ...element, key };
}

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function escapeAttribute(text: string): string {
  return escapeText(text).replace(/"/g, '&quot;');
}

// Images the drawing itself refers to: filters in the page, texture blobs, PNG data and the
// URI-encoded SVG masks of media fills.
const OWN_URL = /url\((?:"(?:#|blob:|data:image\/png;base64,)[^"\\]*"|"data:image\/svg\+xml,[\w.!~*'()%-]*"|#[\w-]+)\)/g;
// Anything else that loads from elsewhere: `url(` and the functions that take a plain text as an
// image address or point at other content (`image-set("x.png" 1x)`, `image("x.png")`, `src("x")`,
// `cross-fade(…)`, `element(#id)`, each with or without a vendor prefix), imports and scripts.
const UNSAFE = /[;{}<>\\]|@import|(?:url|src|image|image-set|image-rect|cross-fade|element|expression)\(/i;

/** Whether a value stays one declaration: no separators, blocks, escapes or images from elsewhere. */
export function isSafeCssValue(value: string | number): boolean {
  return typeof value === 'number' ? Number.isFinite(value) : !UNSAFE.test(value.replace(OWN_URL, ''));
}

/**
 * CSS declarations of a property map, in its key order, leaving out undefined values. Values come
 * partly from stored styles, so a declaration whose value could end it early or load something
 * from elsewhere is left out.
 */
export function cssText(style: CssProperties | undefined): string {
  if (!style) return '';
  return Object.entries(style)
    .filter((entry): entry is [string, string | number] => entry[1] !== undefined && entry[1] !== '' && isSafeCssValue(entry[1]) && /^-?[a-z][a-z-]*$/.test(entry[0]))
    .map(([property, value]) => `${property}: ${value}`)
    .join('; ');
}

const VOID_TAGS = new Set([
  'feGaussianBlur',
  'feOffset',
  'feFlood',
  'feComposite',
  'feMergeNode',
  'feColorMatrix',
  'feFuncR',
  'feFuncG',
  'feFuncB',
  'feFuncA',
  'feDistantLight',
  'feTurbulence',
  'feDisplacementMap',
  'path',
  'circle',
  'polygon',
  'stop',
  'feBlend',
]);

/** Markup of a description (HTML with inline SVG); text and attribute values are escaped. */
export function toMarkup(node: PaintChild): string {
  if (typeof node === 'string') return escapeText(node);
  const attributes = Object.entries(node.attrs ?? {})
    .filter(([, value]) => value !== undefined)
    .map(([name, value]) => ` ${name}="${escapeAttribute(String(value))}"`)
    .join('');
  const style = cssText(node.style);
  const open = `<${node.tag}${attributes}${style ? ` style="${escapeAttribute(style)}"` : ''}`;
  const children = node.children ?? [];
  if (children.length === 0 && VOID_TAGS.has(node.tag)) return `${open}/>`;
  return `${open}>${children.map(toMarkup).join('')}</${node.tag}>`;
}

/** Every element of a description, depth first, for look-ups in tests and callers. */
export function* walk(node: PaintChild): Generator<PaintElement> {
  if (typeof node === 'string') return;
  yield node;
  for (const child of node.children ?? []) yield* walk(child);
}
