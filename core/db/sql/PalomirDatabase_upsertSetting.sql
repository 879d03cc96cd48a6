INSERT OR REPLACE INTO SettingEntity(key, value) VALUES (?, ?)
