Ãlomsap deneme dosyasi, NETBIND.COM yerine
