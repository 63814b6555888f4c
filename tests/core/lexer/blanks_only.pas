// flags:
   
	
{ comment } (* *)
