// The floating workspace's model in one import: geometry and presets, tab groups, storage.
export * from './floatingGeometry';
export * from './floatingTabGroups';
export * from './floatingPresets';
